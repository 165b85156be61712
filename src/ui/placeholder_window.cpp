/*
 * Builds a plain panel that stacks the heading in bold at 1.6 times the label's point size, a
 * badge saying the function is not yet available in this build, and the body text, word-wrapped. A
 * stretch at the bottom keeps them at the top.
 */
#include "ui/placeholder_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvanta {

PlaceholderWindow::PlaceholderWindow(const QString& caption, const QString& heading, const QString& text,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Placeholder"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    auto* title = new QLabel(heading, this);
    QFont f = title->font();
    // A 10-point label font gives a 16-point heading.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #37474F;"));
    auto* badge = new QLabel(QStringLiteral("NOT YET AVAILABLE IN THIS BUILD"), this);
    badge->setStyleSheet(QStringLiteral(
        "QLabel { background: #FFF4D6; color: #7A5A00; border: 1px solid #E0C36A; border-radius: 4px;"
        " padding: 4px 8px; font-weight: bold; }"));
    // Maximum width keeps the badge as wide as its text instead of the whole row.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* body = new QLabel(text, this);
    body->setWordWrap(true);
    // Plain text makes characters such as '<' show as typed instead of being read as rich text.
    body->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addWidget(badge);
    layout->addSpacing(10);
    layout->addWidget(body);
    layout->addStretch(1);
    setMinimumSize(420, 240);
}

}  // namespace kelvanta
