#pragma once
// The source view (ViewCode): the program's controller lines, numbered from 0, with a button
// that copies them to the clipboard.

#include "link/prompter.h"

#include <QDialog>

class QPlainTextEdit;

namespace kelvanta {

class ViewCodeDialog : public QDialog {
    Q_OBJECT
public:
    // sourceText: the program's controller text (empty when its generation was abandoned).
    ViewCodeDialog(Prompter& prompter, const QString& sourceText, QWidget* parent = nullptr);
    QString shownText() const { return m_shown; }
    QPlainTextEdit* textBox() const { return m_text; }
    void copyToClipboard();

private:
    Prompter& m_prompter;
    QString m_shown;
    QPlainTextEdit* m_text;
};

}  // namespace kelvanta
