#pragma once
// A plain entry form for the most common commands (moves, wait time, homing, wait input, set
// output, repeat, go to line, comment), so that programs can be written before the full
// command editors are part of the tool. It writes the row through UpdateCurLine like any
// editor, in base units, and is replaced command by command as the editors arrive.

#include "program/programline.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace kelvanta {

class ProgramWindow;

class QuickLineDialog : public QDialog {
    Q_OBJECT
public:
    // tag: the palette tag ("move", "time", "home", "input", "output", "repeat", "if_goto",
    // "comment"); `line` is the row being edited (its values fill the form when it holds
    // that command).
    QuickLineDialog(const QString& tag, const ProgramLine& line, QWidget* parent = nullptr);
    // The row the form describes.
    ProgramLine line() const;
    static bool handles(const QString& tag);
    // The palette tag that edits a stored row, or "" when none does.
    static QString tagFor(const ProgramLine& line);

    // Registers the form as the editor of its commands and palette buttons. `reopenPalette`
    // runs when the form is cancelled.
    static void registerEditors(std::function<void()> reopenPalette);

private:
    QString m_tag;
    QComboBox* m_kind = nullptr;  // absolute/incremental, direction, level
    QDoubleSpinBox* m_value = nullptr;
    QDoubleSpinBox* m_speed = nullptr;
    QDoubleSpinBox* m_accel = nullptr;
    QDoubleSpinBox* m_decel = nullptr;
    QSpinBox* m_number = nullptr;
    QLineEdit* m_text = nullptr;
};

}  // namespace kelvanta
