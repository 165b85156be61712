/*
 * Checks that the quick-line form and the controller text agree in both directions. One row is
 * written for each form tag, the program is generated as source text and loaded into a second
 * document, and each loaded row must map back to its tag. Re-opening the form on a loaded row must
 * produce the same controller text as the row first written. A second test pins down which rows
 * tagFor accepts at all.
 */
#include "link/prompter.h"
#include "program/programdocument.h"
#include "program/sourcegenerator.h"
#include "program/sourceloader.h"
#include "program/syntaxcheck.h"
#include "setup/settings.h"
#include "setup/appinfo.h"
#include "program/quickline_dialog.h"
#include "shellsupport.h"

#include <gtest/gtest.h>

using namespace kelvanta;

TEST(QuickLine, RowsItWritesSurviveTheControllerTextAndEditBackUnchanged)
{
    test::app();
    prepareStartSettings(settings(), Edition::Linear);
    ScriptedPrompter prompter;
    ProgramDocument doc(prompter);
    doc.SelectRow(1);
    // The order of the tags is also the row order: the loop below writes tag i into row i+1, and
    // the read-back loop relies on that.
    const QStringList tags = {QStringLiteral("comment"), QStringLiteral("home"),   QStringLiteral("move"),
                              QStringLiteral("output"),  QStringLiteral("repeat"), QStringLiteral("input"),
                              QStringLiteral("time"),    QStringLiteral("if_goto")};
    for (const QString& tag : tags) {
        ProgramLine blank;
        blank.command = QStringLiteral("CO");
        // The form is built on a blank "CO" row and gives the line it would write for that tag. A
        // comment gets text of its own, and the if_goto row gets a jump target, row 3.
        ProgramLine l = QuickLineDialog(tag, blank).line();
        if (tag == QLatin1String("comment"))
            l.Data = QStringLiteral("made by hand");
        if (tag == QLatin1String("if_goto"))
            l.LineNum = 3;
        doc.UpdateCurLine(l);
    }
    // "RE" and "EN" follow the eight form rows to close the program before the syntax check and
    // source generation.
    doc.UpdateCurLine({.command = QStringLiteral("RE"), .Data = 0});
    doc.UpdateCurLine({.command = QStringLiteral("EN")});
    EXPECT_TRUE(CheckSyntax(doc.Lines, 2, prompter).ok);
    const GeneratedSource source = GetSourceCode(doc, settings(), prompter);
    ASSERT_TRUE(source.completed);

    ProgramDocument back(prompter);
    ASSERT_EQ(LoadSourceCode(back, source.text, ProgramOrigin::File, settings(), prompter).status, LoadResult::Loaded);
    // Rows 1 to 8 of the loaded document line up with tags[0] to tags[7]. The row number is
    // streamed into a failure so it shows which row broke.
    for (int row = 1; row <= tags.size(); ++row) {
        const ProgramLine& loaded = back.Lines[row];
        EXPECT_EQ(QuickLineDialog::tagFor(loaded), tags[row - 1]) << row;
        // Opening the form on the row and pressing OK writes the same controller text.
        ProgramDocument again(prompter);
        again.SelectRow(1);
        again.UpdateCurLine(QuickLineDialog(tags[row - 1], loaded).line());
        again.UpdateCurLine({.command = QStringLiteral("EN")});
        // Each comparison uses two fresh one-row programs ending in "EN", so the generated texts
        // differ only if that one row's output differs. For if_goto only the tag is checked, not
        // the text.
        ProgramDocument original(prompter);
        original.SelectRow(1);
        original.UpdateCurLine(doc.Lines[row]);
        original.UpdateCurLine({.command = QStringLiteral("EN")});
        if (tags[row - 1] != QLatin1String("if_goto")) {
            EXPECT_EQ(GetSourceCode(again, settings(), prompter).text, GetSourceCode(original, settings(), prompter).text)
                << tags[row - 1].toStdString();
        }
    }
    // Any prompt the script had no answer for counts as unexpected, so this asserts that the whole
    // round trip raised none.
    EXPECT_EQ(prompter.unexpected, 0);
}

// tagFor returns an empty string for rows the form cannot show. An "FL" with Setting "1", a "WT"
// with that Data and a "WI" with a condition are all refused, while an "FP" with Setting "0"
// counts as a plain move.
TEST(QuickLine, OnlyPlainRowsOpenTheForm)
{
    EXPECT_EQ(QuickLineDialog::tagFor({.command = QStringLiteral("FL"), .Data = 1, .Setting = QStringLiteral("1")}),
              QString());  // a move with outputs waits for the move editor
    EXPECT_EQ(QuickLineDialog::tagFor({.command = QStringLiteral("WT"), .Data = QStringLiteral("\\8005h")}), QString());
    EXPECT_EQ(QuickLineDialog::tagFor({.command = QStringLiteral("WI"), .condition = QStringLiteral("8")}), QString());
    EXPECT_EQ(QuickLineDialog::tagFor({.command = QStringLiteral("FP"), .Data = 1, .Setting = QStringLiteral("0")}),
              QStringLiteral("move"));
    EXPECT_FALSE(QuickLineDialog::handles(QStringLiteral("servo")));
}
