/*
 * Builds the status strip's panels and keeps their text and colour in step. Each panel is a sunken
 * QLabel made by one helper. The icon and the message sit on the left, and the message takes any
 * spare width; the progress bar, link and run panels are permanent widgets on the right. Each
 * setter writes its panel, and the link and run setters also pick a style from the trimmed text.
 * The constructor ends by setting the start-up texts through those same setters, so the colours
 * apply from the first paint.
 */
#include "shell/statusbar_widget.h"

#include "ui/icons.h"

#include <QLabel>
#include <QProgressBar>

namespace kelvanta {

namespace {
// Gives every text panel the same sunken frame and 4 px side margins, so only the name and the
// minimum width differ between them.
QLabel* panel(QWidget* parent, const QString& name, int minWidth)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(minWidth);
    l->setContentsMargins(4, 0, 4, 0);
    return l;
}
}  // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    m_icon = panel(this, QStringLiteral("panelIcon"), 26);
    m_icon->setAlignment(Qt::AlignCenter);
    m_message = panel(this, QStringLiteral("panelMessage"), 200);
    // Plain text, so a message that contains markup characters is shown exactly as passed in.
    m_message->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(220);
    m_progress->setMaximumHeight(16);
    // Hidden until some caller takes progressBar() and shows it; its range is 0 to 100.
    m_progress->hide();
    m_link = panel(this, QStringLiteral("panelLink"), 90);
    m_link->setAlignment(Qt::AlignCenter);
    m_run = panel(this, QStringLiteral("panelRun"), 90);
    m_run->setAlignment(Qt::AlignCenter);
    addWidget(m_icon);
    addWidget(m_message, 1);
    addPermanentWidget(m_progress);
    addPermanentWidget(m_link);
    addPermanentWidget(m_run);
    // Going through the setters rather than setting the labels directly means the link panel gets
    // its colour at once: "OFFLINE " trims to OFFLINE, so it is drawn red.
    setIconIndex(1);
    setMessageText(QStringLiteral("Loading"));
    setLinkText(QStringLiteral("OFFLINE "));
    setRunText(QStringLiteral("Halted"));
}

// Keeps the index so iconIndex() can return it, and redraws the icon as a 16 px pixmap for that
// index.
void StatusBarWidget::setIconIndex(int index)
{
    m_iconIndex = index;
    m_icon->setPixmap(statusPixmap(index, 16));
}

void StatusBarWidget::setMessageText(const QString& text)
{
    QString t = text;
    // CRLF is replaced first, so "a\r\nb" becomes "a b" with one space, not two. Lone CR or LF
    // characters then become spaces too, which keeps the message on a single line; the tooltip
    // shows the same flattened text.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_message->setText(t);
    m_message->setToolTip(t);
}

QString StatusBarWidget::messageText() const { return m_message->text(); }

void StatusBarWidget::setLinkText(const QString& text)
{
    m_link->setText(text);
    // Compared after trimming, so padded texts such as " ONLINE " still count as online; any other
    // text, OFFLINE included, is drawn red.
    const bool online = text.trimmed() == QLatin1String("ONLINE");
    m_link->setStyleSheet(online ? QStringLiteral("QLabel { color: #1E6B41; font-weight: bold; }")
                                 : QStringLiteral("QLabel { color: #8E2A20; font-weight: bold; }"));
}

QString StatusBarWidget::linkText() const { return m_link->text(); }

void StatusBarWidget::setRunText(const QString& text)
{
    m_run->setText(text);
    const QString t = text.trimmed();
    // Executing is drawn green and Error red; any other state clears the style sheet and falls
    // back to the default look.
    if (t == QLatin1String("Executing"))
        m_run->setStyleSheet(QStringLiteral("QLabel { color: #1E6B41; font-weight: bold; }"));
    else if (t == QLatin1String("Error"))
        m_run->setStyleSheet(QStringLiteral("QLabel { color: #8E2A20; font-weight: bold; }"));
    else
        m_run->setStyleSheet(QString());
}

QString StatusBarWidget::runText() const { return m_run->text(); }

}  // namespace kelvanta
