#pragma once
// The progress window of the sample transfer (WaitDAQ): how many values came so far, and a
// Stop button that ends the transfer early (what came is kept).

#include <QDialog>
#include <atomic>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace kelvanta {

class WaitDaqDialog : public QDialog {
    Q_OBJECT
public:
    // `received` points at the link's count of characters received once the transfer runs;
    // `stop` ends the transfer.
    WaitDaqDialog(QWidget* parent, int dataType, const std::atomic<std::atomic<qint64>*>* received,
                  std::function<void()> stop);
    // Values received for a count of characters: 8 per brake-current value, 12 per other.
    static qint64 valuesFor(qint64 characters, int dataType);
    QString counterText() const;
    QPushButton* stopButton() const { return m_stop; }
    // Closes it once the transfer ended by itself.
    void finish();
    void refresh();
    // Stop: ends the transfer early.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int m_type;
    const std::atomic<std::atomic<qint64>*>* m_received;
    std::function<void()> m_stopAction;
    QLabel* m_counter;
    QPushButton* m_stop;
    QTimer* m_timer;
    bool m_finishing = false;
};

}  // namespace kelvanta
