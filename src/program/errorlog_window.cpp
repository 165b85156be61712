/*
 * Shows a bold title over a list of text entries. setTitle keeps the label and the window title
 * the same. addEntries appends to the list, so a caller must call clear() first to replace the
 * log. Each entry gets a status icon chosen from its text.
 */
#include "program/errorlog_window.h"

#include "ui/icons.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace kelvanta {

ErrorLogWindow::ErrorLogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ErrorLog"));
    setWindowTitle(QStringLiteral("Error log"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstErrors"));
    m_list->setWordWrap(true);
    m_list->setAlternatingRowColors(true);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
    resize(520, 220);
}

void ErrorLogWindow::setTitle(const QString& title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QString ErrorLogWindow::title() const { return m_title->text(); }

void ErrorLogWindow::clear() { m_list->clear(); }

void ErrorLogWindow::addEntries(const QStringList& entries)
{
    for (const QString& e : entries) {
        QString t = e;
        // CRLF is replaced first so that it becomes one newline, not two; lone CRs follow. For
        // example, "a\r\nb\rc" becomes "a\nb\nc".
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        auto* item = new QListWidgetItem(t, m_list);
        // The icon is tested on the original entry e, not the normalised text. The exact text "No
        // errors found." gets picture 2, text starting "Warning:" gets 3, and anything else gets
        // 4.
        const bool ok = e == QLatin1String("No errors found.");
        const bool warning = e.startsWith(QLatin1String("Warning:"));
        item->setIcon(QIcon(statusPixmap(ok ? 2 : (warning ? 3 : 4), 16)));
    }
}

QStringList ErrorLogWindow::entries() const
{
    // Returns the normalised text, so it can differ from what was passed to addEntries.
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

}  // namespace kelvanta
