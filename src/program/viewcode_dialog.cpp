/*
 * Shows the program's controller text in a read-only, fixed-font dialog. The text is passed
 * through viewCodeText once in the constructor and kept in m_shown. The same m_shown is what
 * shownText returns and what the copy button puts on the clipboard, while the text box gets a copy
 * with its line ends changed.
 */
#include "program/viewcode_dialog.h"

#include "program/programlisting.h"
#include "ui/help_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvanta {

ViewCodeDialog::ViewCodeDialog(Prompter& prompter, const QString& sourceText, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_shown(viewCodeText(sourceText))
{
    setObjectName(QStringLiteral("ViewCode"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtCode"));
    m_text->setReadOnly(true);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(9);
    m_text->setFont(f);
    QString display = m_shown;
    // Only the displayed copy has its "\r\n" pairs turned into "\n"; the clipboard receives
    // m_shown with its original line ends.
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_text->setPlainText(display);
    layout->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("C&opy to clipboard"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &ViewCodeDialog::copyToClipboard);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    help->setObjectName(QStringLiteral("btnHelp"));
    // The help page is looked up from this dialog each time the button is pressed.
    connect(help, &QPushButton::clicked, this, [this] { HelpWindow::open(HelpWindow::pageFor(this), this); });
    close->setDefault(true);
    resize(460, 520);
}

void ViewCodeDialog::copyToClipboard()
{
    QClipboard* clipboard = QApplication::clipboard();
    // When Qt returns no clipboard object, the user is told through the prompter and nothing is
    // copied.
    if (!clipboard) {
        m_prompter.message(QStringLiteral("Source code could not be copied to system clipboard: ") +
                               QStringLiteral("no clipboard is available"),
                           Icon::Information);
        return;
    }
    clipboard->clear();
    clipboard->setText(m_shown);
}

}  // namespace kelvanta
