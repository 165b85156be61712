// Keyboard use of the editors: the keyboard starts in the first field and Tab walks the value
// fields in reading order, then OK, Cancel and Help.
#include "editors/lineeditors_dialog.h"
#include "editorsupport.h"
#include "ui/focusframe_style.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kelvanta;
using kelvanta::test::EditorFixture;

TEST_F(EditorFixture, TabWalksTheFieldsInReadingOrder)
{
    const struct {
        const char* tag;
        QStringList fields;  // the fields typed in, in the order Tab reaches them
    } cases[] = {
        {"move", {"Velocity", "AccTime", "DecTime", "Position"}},
        {"move&output", {"Velocity", "AccTime", "DecTime", "Position"}},
        {"time", {"txtValue"}},
        {"repeat", {"txtValue"}},
        {"home", {"txtSpeed"}},
        {"if_goto", {"txtLine"}},
        {"position", {"txtPosition"}},
        {"comment", {"txtComment"}},
        {"servo", {"txtGain0", "txtGain1", "txtGain2", "txtGain3"}},
        {"SetVar", {"txtValue"}},
        {"FeedSensor", {"Velocity"}},
        {"IPB", {"txtBand"}},
        {"PandR", {"txtMessage"}},
        {"torque", {"txtTorque"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EditorDialog> d = editorForTag(QString::fromLatin1(c.tag), ProgramLine{.command = "CO"});
        ASSERT_TRUE(d) << c.tag;
        d->show();
        QApplication::setActiveWindow(d.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get())) << c.tag;
        QWidget* start = QApplication::focusWidget();
        ASSERT_NE(start, nullptr) << c.tag;
        EXPECT_NE(start, d->okButton()) << c.tag << ": the keyboard starts in the editor's fields";

        // One round of Tab: the fields typed in and the buttons, in the order reached.
        QStringList fields;
        QList<QWidget*> buttons;
        QWidget* at = start;
        for (int presses = 0; presses < 40; ++presses) {
            if (qobject_cast<QAbstractSpinBox*>(at) || qobject_cast<QLineEdit*>(at) || qobject_cast<QPlainTextEdit*>(at))
                fields << at->objectName();
            if (at == d->okButton() || at == d->cancelButton() || at->objectName() == QLatin1String("btnHelp"))
                buttons << at;
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr) << c.tag;
            if (at == start)
                break;
        }
        EXPECT_EQ(at, start) << c.tag << ": Tab comes back round";
        fields.removeDuplicates();
        EXPECT_EQ(fields, c.fields) << c.tag;
        ASSERT_EQ(buttons.size(), 3) << c.tag;
        EXPECT_EQ(buttons[0], d->okButton()) << c.tag;
        EXPECT_EQ(buttons[1], d->cancelButton()) << c.tag;
        d->reject();
    }
}

// The button Tab reached shows a frame of its own, unlike the same button without the focus.
TEST_F(EditorFixture, TheFocusedButtonIsFramed)
{
    installFocusFrameStyle();
    std::unique_ptr<EditorDialog> d = editorForTag(QStringLiteral("time"), ProgramLine{.command = "CO"});
    d->show();
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != d->cancelButton(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d->cancelButton());
    const QImage focused = d->cancelButton()->grab().toImage();
    QTest::keyClick(d->cancelButton(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), d->cancelButton());
    const QImage plain = d->cancelButton()->grab().toImage();
    // A frame two pixels wide all round the button: a shade of the outline is not enough.
    ASSERT_EQ(focused.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            changed += focused.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
    EXPECT_GE(changed, 4 * (plain.width() + plain.height()));
    d->reject();
}
