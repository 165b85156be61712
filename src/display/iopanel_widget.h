#pragma once
// The Display window's inputs and outputs: a lamp, a name and a state for each of the eight
// inputs and eight outputs, and Close and Open for the four general outputs. A click on the
// name of an input (1 to 7) or a general output renames it.

#include "display/monitoring.h"

#include <QWidget>
#include <array>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace kelvanta {

class WorkFunctionHost;

// A round indicator: filled (solid red) while closed or on, hollow while open or off.
class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr);
    void setFilled(bool filled);
    bool filled() const { return m_filled; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_filled = false;
};

class IoPanel : public QWidget {
    Q_OBJECT
public:
    explicit IoPanel(WorkFunctionHost& host, QWidget* parent = nullptr);

    // One indicator from a reading: an input 1 while open, an output 1 while on. Anything
    // else is reported, not shown.
    void ChangeInput(int index, int state);
    void ChangeOutput(int index, int state);
    // All inputs and outputs of one monitoring sample.
    void showIo(const IoState& io);
    // Inputs and outputs shown without a state (not monitored).
    void showNoState();
    // The general outputs as Close and Open show them, as "n" takes them.
    QString GetNewOutputValue() const;
    // Close (on) or Open (off) of a general output: shown at once, then sent.
    void switchOutput(int index, bool on);
    void renameInput(int index);
    void renameOutput(int index);
    // The names of the settings, or the default names.
    void refreshNames();

    QWidget* inputsBox() const { return m_inputsBox; }
    QWidget* outputsBox() const { return m_outputsBox; }
    QLabel* inputState(int i) const { return m_inputState[i]; }
    QLabel* inputName(int i) const { return m_inputName[i]; }
    QLabel* outputName(int i) const { return m_outputName[i]; }
    QLabel* outputState(int i) const { return m_outputState[i]; }
    LampWidget* inputLamp(int i) const { return m_inputLamp[i]; }
    LampWidget* outputLamp(int i) const { return m_outputLamp[i]; }
    QPushButton* closeButton(int i) const { return m_close[i]; }
    QPushButton* openButton(int i) const { return m_open[i]; }

Q_SIGNALS:
    // An output was switched: the indicators should be read again.
    void refreshWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A box of eight rows, each a lamp and a name (object names `nameObject` with the index),
    // then what `rest` adds to the row.
    QWidget* indicatorBox(const QString& title, const QString& nameObject, std::array<LampWidget*, 8>& lamps,
                          std::array<QLabel*, 8>& names, const std::function<void(QGridLayout*, int)>& rest);
    QWidget* buildInputs();
    QWidget* buildOutputs();
    // Asks for the name of input or output `index` and stores it in the settings.
    void rename(bool input, int index);

    WorkFunctionHost& m_host;
    QWidget* m_inputsBox = nullptr;
    QWidget* m_outputsBox = nullptr;
    std::array<LampWidget*, 8> m_inputLamp{};
    std::array<QLabel*, 8> m_inputName{};
    std::array<QLabel*, 8> m_inputState{};
    std::array<LampWidget*, 8> m_outputLamp{};
    std::array<QLabel*, 8> m_outputName{};
    std::array<QLabel*, 8> m_outputState{};
    std::array<QPushButton*, 4> m_close{};
    std::array<QPushButton*, 4> m_open{};
};

}  // namespace kelvanta
