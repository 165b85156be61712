/*
 * Builds the command palette from a single static table. The constructor walks paletteCommands()
 * in order and skips entries whose shown flag is false. Each time the group text differs from the
 * previous shown entry, it adds a bold heading, then one push button per command, all inside a
 * scroll area. Each button stores its tag as a dynamic property and in its click lambda, which
 * emits commandChosen with that tag; button() finds a button again by reading the property back. A
 * Done button below the scroll area emits doneClicked.
 */
#include "program/commandpalette_widget.h"

#include "ui/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvanta {

const QList<PaletteCommand>& paletteCommands()
{
    // A function-local static, built on the first call and returned by reference, so every caller
    // sees the same list. Order matters: headings come from changes between consecutive shown
    // entries, so one group split into two runs would get two headings. In a button caption "&&"
    // shows a single ampersand, because a lone "&" would mark a keyboard mnemonic. The last four
    // entries are not shown; they get no button and no heading.
    static const QList<PaletteCommand> list = {
        {0, QStringLiteral("Movement"), QStringLiteral("Move "), QStringLiteral("move"), 2, true},
        {15, QStringLiteral("Movement"), QStringLiteral("Move && Output"), QStringLiteral("move&output"), 18, true},
        {3, QStringLiteral("Movement"), QStringLiteral("Wait Time"), QStringLiteral("time"), 5, true},
        {1, QStringLiteral("Movement"), QStringLiteral("Seek Home"), QStringLiteral("home"), 3, true},
        {21, QStringLiteral("I/O"), QStringLiteral("Feed to Sensor"), QStringLiteral("FeedSensor"), 23, true},
        {4, QStringLiteral("I/O"), QStringLiteral("Wait Input"), QStringLiteral("input"), 6, true},
        {24, QStringLiteral("I/O"), QStringLiteral("Pause on Input"), QStringLiteral("Pause"), 21, true},
        {5, QStringLiteral("I/O"), QStringLiteral("Set Output"), QStringLiteral("output"), 7, true},
        {7, QStringLiteral("Looping"), QStringLiteral("Repeat"), QStringLiteral("repeat"), 9, true},
        {8, QStringLiteral("Looping"), QStringLiteral("End Repeat"), QStringLiteral("end_repeat"), 10, true},
        {9, QStringLiteral("Looping"), QStringLiteral("Go To "), QStringLiteral("if_goto"), 8, true},
        {6, QStringLiteral("Looping"), QStringLiteral("End Subroutine"), QStringLiteral("EndSub"), 16, true},
        {10, QStringLiteral("Settings"), QStringLiteral("Define Position"), QStringLiteral("position"), 12, true},
        {16, QStringLiteral("Settings"), QStringLiteral("Set Variable"), QStringLiteral("SetVar"), 24, true},
        {22, QStringLiteral("Settings"), QStringLiteral("In-Position Band"), QStringLiteral("IPB"), 20, true},
        {25, QStringLiteral("Settings"), QStringLiteral("Operation Mode"), QStringLiteral("Thrust"), 26, true},
        {17, QStringLiteral("Settings"), QStringLiteral("Servo Settings"), QStringLiteral("servo"), 25, true},
        {20, QStringLiteral("Settings"), QStringLiteral("Software limits"), QStringLiteral("limits"), 27, true},
        {23, QStringLiteral("Interface"), QStringLiteral("Prompt"), QStringLiteral("PandR"), 22, true},
        {11, QStringLiteral("Comments"), QStringLiteral("Comment"), QStringLiteral("comment"), 13, true},
        {2, QString(), QStringLiteral("Holding Torque"), QStringLiteral("torque"), 4, false},
        {13, QString(), QStringLiteral("Auto"), QStringLiteral("auto"), 15, false},
        {12, QString(), QStringLiteral("Stop"), QStringLiteral("stop"), 16, false},
        {14, QString(), QStringLiteral("None"), QStringLiteral("none"), 1, false},
    };
    return list;
}

CommandPaletteWidget::CommandPaletteWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgOpt"));
    setWindowTitle(QStringLiteral("Program Options"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    auto* scroll = new QScrollArea(this);
    // Resizable, with the horizontal bar off, so the body follows the width of the scroll area and
    // captions never scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    // Starts empty, so the first shown entry ("Movement") always differs from it and gets a
    // heading.
    QString group;
    for (const PaletteCommand& c : paletteCommands()) {
        if (!c.shown)
            continue;
        if (c.group != group) {
            group = c.group;
            auto* label = new QLabel(group, body);
            label->setObjectName(QStringLiteral("group"));
            label->setStyleSheet(QStringLiteral(
                "QLabel { font-weight: bold; color: #37474F; border-bottom: 1px solid #9AA5AD; padding-top: 3px; }"));
            layout->addWidget(label);
        }
        auto* b = new QPushButton(linePicture(c.picture), c.caption, body);
        // The object name carries the table index, not the position in the palette: Move && Output
        // becomes "cmdOption15".
        b->setObjectName(QStringLiteral("cmdOption%1").arg(c.index));
        b->setProperty("tag", c.tag);
        b->setIconSize(QSize(18, 18));
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 1px 6px; }"));
        b->setFocusPolicy(Qt::TabFocus);
        // The tag is captured by value, so each lambda keeps its own copy rather than referring to
        // the loop variable.
        connect(b, &QPushButton::clicked, this, [this, tag = c.tag] { Q_EMIT commandChosen(tag); });
        layout->addWidget(b);
    }
    // When the window is taller than the buttons, the stretch takes the spare height and keeps the
    // buttons packed at the top.
    layout->addStretch(1);
    // Set only after the body's layout is filled.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("btnDone"));
    connect(done, &QPushButton::clicked, this, &CommandPaletteWidget::doneClicked);
    outer->addWidget(done);
    setMinimumWidth(170);
}

QPushButton* CommandPaletteWidget::button(const QString& tag) const
{
    // A linear search over every descendant push button on each call; it returns the first match.
    // Hidden commands have no button, so their tags fall through to nullptr.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("tag").toString() == tag)
            return b;
    return nullptr;
}

}  // namespace kelvanta
