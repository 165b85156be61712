/*
 * Checks LoadSourceCode, which reads controller text back into a ProgramDocument, mostly by round
 * trips. A program in the fixture's doc is turned into text with GetSourceCode, loaded into a
 * second document, and regenerated for comparison. The second document has its own scripted
 * prompter, so questions raised while loading are counted apart from the generator's.
 * regenerated() uses a fresh prompter each time, so it adds to neither count. LoadResult reports
 * whether the text was Loaded, Refused with the document left as it was, or Stopped by a No
 * answer, together with the number of rows read and a truncation flag.
 */
#include "program/sourceloader.h"
#include "program/sourcegenerator.h"
#include "link/encodings.h"

#include "programfixture.h"

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// The document that loads read into shares the clipboard with the fixture's doc, but its questions
// go to loadPrompter alone.
struct LoadTest : ProgramFixture {
    ScriptedPrompter loadPrompter;
    ProgramDocument loaded{loadPrompter, clipboard};

    // File is the default origin. Tests pass Controller to read the text as a reply from the
    // controller, which the busy and cut-short cases below depend on.
    LoadResult load(const QString& text, ProgramOrigin origin = ProgramOrigin::File)
    {
        return LoadSourceCode(loaded, text, origin, settings, loadPrompter);
    }
    // Text of the program as loaded.
    QString regenerated()
    {
        // A prompter with no queued answers and no shared history, so a regeneration records
        // nothing on loadPrompter and cannot consume its answers.
        ScriptedPrompter quiet;
        return GetSourceCode(loaded, settings, quiet).text;
    }
    const ProgramLine& row(int r) const { return loaded.Lines[r]; }
    // Generates from the fixture's own doc, the source of most texts loaded here.
    QString text() { return GetSourceCode(doc, settings, prompter).text; }
};

// Builds controller text from |-separated lines, turning each | into a carriage return.
QString cr(const char* lines) { return QString::fromLatin1(lines).replace('|', '\r'); }

}  // namespace

TEST_F(LoadTest, WorkedExampleLoadsBackAndRegeneratesTheSameText)
{
    workedExample();
    const QString original = text();
    // The eight rows come back with the commands that made them. Row 9 stays empty because reading
    // stops at the bare EN.
    const LoadResult r = load(original);
    EXPECT_EQ(r.status, LoadResult::Loaded);
    EXPECT_EQ(r.rows, 8);
    const char* commands[] = {"FP", "WT", "RP", "FL", "RE", "SO", "GT", "EN"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row(i + 1).command, commands[i]) << "row " << i + 1;
    EXPECT_TRUE(row(9).isEmpty());
    EXPECT_EQ(row(7).LineNum.toDouble(), 3);
    EXPECT_FALSE(row(7).JumpProgram);
    // Distances and speeds come back as counts times DistancePerCount. The 10.0 and 0.5 put in
    // return as 9.99987 and 0.50035, and FPD8C's 3468 counts return as 3468 times the setting.
    EXPECT_NEAR(row(4).AfterDist.toDouble(), 0.50035, 1e-5);
    EXPECT_NEAR(row(4).Speed.toDouble(), 9.99987, 1e-5);
    EXPECT_NEAR(row(1).Data.toDouble(), 3468 * settings.DistancePerCount, 1e-9);
    // Setting, condition and Output are rebuilt from the AD line AD15B\1002: a first output with
    // condition 1 and output 2.
    EXPECT_EQ(row(4).Setting, "1");
    EXPECT_EQ(row(4).condition, "1");
    EXPECT_TRUE(row(4).Output == LineValue(2));
    // Row 8 is EN0000, kept as an EN row with Data 0; only the bare EN ends the reading.
    EXPECT_EQ(row(8).Data.toDouble(), 0);
    // The values read back differ slightly from the ones put in, yet they give the same text
    // again.
    EXPECT_EQ(shown(regenerated()), shown(original));
    EXPECT_TRUE(loadPrompter.messages.isEmpty());
}

TEST_F(LoadTest, EveryCommandRoundTrips)
{
    richProgram();
    const QString original = text();
    // Generating richProgram must raise no question; otherwise the text would already miss lines
    // before it is loaded.
    ASSERT_TRUE(prompter.messages.isEmpty());
    const LoadResult r = load(original);
    EXPECT_EQ(r.status, LoadResult::Loaded);
    // One loaded row per used row, each with the same command as the row it came from.
    EXPECT_EQ(r.rows, doc.lastUsedRow());
    EXPECT_EQ(shown(regenerated()), shown(original));
    for (int i = 1; i <= doc.lastUsedRow(); ++i)
        EXPECT_EQ(row(i).command, doc.Lines[i].command) << "row " << i;
    // Rows whose values are written exactly come back exactly.
    EXPECT_EQ(row(12).VariableUsed, "800Ah");
    EXPECT_EQ(row(12).Setting, "1");
    EXPECT_EQ(row(11).VariableUsed, "802Ah");
    EXPECT_EQ(row(11).Setting, "0");
    // Comparison jumps keep their condition bits as stored, and row 29's call is read back as Call
    // with its program number.
    EXPECT_EQ(row(29).condition, doc.Lines[29].condition);
    EXPECT_EQ(row(29).Condition2, "Call");
    EXPECT_EQ(row(29).LineNum.toDouble(), 9);
    EXPECT_EQ(row(28).condition, doc.Lines[28].condition);
    EXPECT_EQ(row(28).LineNum.toDouble(), 15);
    EXPECT_EQ(row(31).LineNum.toDouble(), 33);
    EXPECT_EQ(row(32).command, "EN");
    EXPECT_EQ(row(35).Data.toDouble(), 84);
    EXPECT_TRUE(row(15).AfterDist == LineValue("\\8008h"));
    // Row 24 comes back empty, as it was in the document.
    EXPECT_TRUE(row(24).isEmpty());
    EXPECT_TRUE(loadPrompter.messages.isEmpty());
}

TEST_F(LoadTest, EveryCommandRoundTripsInEachEditionAndBore)
{
    richProgram();
    for (const Edition edition : {Edition::Linear, Edition::Rotary}) {
        for (int bore : {1, 4}) {
            // The linear edition is only tried with bore 1. Settings are rebuilt from defaults on
            // each pass, so nothing from the previous edition or bore carries over.
            if (edition == Edition::Linear && bore == 4)
                continue;
            SCOPED_TRACE(bore);
            settings = Settings{};
            settings.edition = edition;
            settings.BoreIndex = static_cast<qint16>(bore);
            Bore_Select(settings, prompter, "x.ini");
            const QString original = text();
            load(original);
            // Only the text is compared: values read back may differ from the ones put in, but not
            // the text they give.
            EXPECT_EQ(shown(regenerated()), shown(original));
        }
    }
    EXPECT_TRUE(loadPrompter.messages.isEmpty());
}

TEST_F(LoadTest, CarriageReturnLineFeedTextLoadsLikeBareCarriageReturns)
{
    workedExample();
    QString original = text();
    QString crlf = original;
    // Each carriage return gets a line feed after it; the reader must take \r\n as a single line
    // end.
    crlf.replace("\r", "\r\n");
    load(crlf);
    EXPECT_EQ(shown(regenerated()), shown(original));
}

// The four rules that, read literally, change a program on reopening.
TEST_F(LoadTest, RoundTripMends)
{
    struct Case {
        const char* name;
        ProgramLine line;
    };
    const Case cases[] = {
        {"comparison call of a program",
         {.command = "GT", .Setting = "8005h", .LineNum = 5, .condition = "0001001100000101", .Condition2 = "Call",
          .JumpProgram = true, .VariableUsed = "8006h"}},
        {"prompt into a key holding A, plain number",
         {.command = "MG", .Data = "Count", .Setting = "0", .VariableUsed = "803Ah"}},
        {"prompt into a key holding A, distance",
         {.command = "MG", .Data = "Count", .Setting = "1", .VariableUsed = "801Ah"}},
        {"short output distance with output digit 8",
         {.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
          .condition = "C", .Output = "1000", .AfterDist = 28 * 0.001441941937, .Setting2 = 1, .Condition2 = "8",
          .Output2 = "1000", .AfterDist2 = 28 * 0.001441941937}},
    };
    // Each case is generated, loaded, regenerated, then loaded and regenerated again. The first
    // reload must already give back the text it came from, and the second pass must not drift from
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.ClearProgram();
        put(1, c.line);
        const QString first = text();
        load(first);
        const QString second = regenerated();
        EXPECT_EQ(shown(second), shown(first));
        load(second);
        EXPECT_EQ(shown(regenerated()), shown(first));
    }
    // Read literally, AD1C\C008 has condition C and output digit 8. The loader keeps output bits
    // 1000 and puts both distances at 28 counts.
    load(cr("SP1|TA1|TD1|FL1|AD1C\\C008|AD1C\\8008|EN|"));
    EXPECT_NEAR(row(1).AfterDist.toDouble(), 28 * settings.DistancePerCount, 1e-9);
    EXPECT_EQ(row(1).Output, LineValue("1000"));
    EXPECT_NEAR(row(1).AfterDist2.toDouble(), 28 * settings.DistancePerCount, 1e-9);
    // \800A and \A00A name the same key, 800Ah. A leading A gives Setting 0 and a leading 8 gives
    // Setting 1, matching how the generator writes MG rows.
    load(cr("MGCount\\800A|MGCount\\A00A|EN|"));
    EXPECT_EQ(row(1).VariableUsed, "800Ah");
    EXPECT_EQ(row(1).Setting, "1");
    EXPECT_EQ(row(2).VariableUsed, "800Ah");
    EXPECT_EQ(row(2).Setting, "0");
}

TEST_F(LoadTest, UnknownRowKeptWithYesLeavesLaterJumpsOnTheirRows)
{
    put(1, {.command = "ST"});
    put(2, {.command = "XX"});
    put(3, {.command = "WT", .Data = 10});
    put(4, {.command = "GT", .LineNum = 3});
    prompter.answer(Answer::Yes);
    const GeneratedSource g = GetSourceCode(doc, settings, prompter);
    EXPECT_EQ(shown(g.text), "ST|WTA|GT0001|EN|");
    load(g.text);
    // On loading, the rows close up and the jump follows WT to row 2.
    EXPECT_EQ(row(3).command, "GT");
    EXPECT_EQ(row(3).LineNum.toDouble(), 2);
    EXPECT_EQ(row(2).command, "WT");
}

TEST_F(LoadTest, EndProgramAndReturnRowsDoNotEndTheReading)
{
    load(cr("ST|EN0000|WT64|EN0054|EN|"));
    EXPECT_EQ(row(2).command, "EN");
    EXPECT_EQ(row(3).command, "WT");
    EXPECT_EQ(row(4).command, "EN");
    // The argument is hex, so EN0054 is read back as 84.
    EXPECT_EQ(row(4).Data.toDouble(), 84);
    // Lines after the final EN are not part of the program.
    load(cr("ST|EN|WT64|EN|"));
    EXPECT_EQ(row(1).command, "ST");
    EXPECT_TRUE(row(2).isEmpty());
    // An older text that ends with an EN carrying an argument ends there.
    load(cr("ST|EN0000|"));
    EXPECT_EQ(row(1).command, "ST");
    EXPECT_TRUE(row(2).isEmpty());
    EXPECT_TRUE(loadPrompter.messages.isEmpty());
}

TEST_F(LoadTest, LineReadings)
{
    struct Case {
        const char* text;
        ProgramLine expected;  // the fields compared below
    };
    const Case cases[] = {
        {"GT1005", {.command = "GT", .LineNum = 5, .Condition2 = "Goto", .JumpProgram = true}},
        {"GT3005", {.command = "GT", .LineNum = 5, .Condition2 = "Call", .JumpProgram = true}},
        {"GT5", {.command = "GT", .LineNum = 6, .Condition2 = "Goto", .JumpProgram = false}},
        {"HT36", {.command = "OM", .Data = 54, .LineNum = 0, .Speed = 0}},
        {"OM00010036\\0001", {.command = "OM", .Data = 54, .LineNum = 1, .Speed = 1}},
        {"OM00010036", {.command = "OM", .Data = 54, .LineNum = 1, .Speed = 0}},
        {"WI0003", {.command = "WI", .condition = "0", .Output = 3}},
        {"WI00080055", {.command = "WI", .condition = "8", .Output = "01010101"}},
        {"WI00050003", {.command = "??", .condition = "5"}},
        {"PI", {.command = "PI", .condition = "0", .Output = 0}},
        {"SO000C0005", {.command = "SO", .condition = "C", .Output = "00000101"}},
        {"FI00000002\\0000", {.command = "FI", .LineNum = 1, .condition = "0", .Output = 2, .JumpProgram = false}},
        {"FI30010004\\0007",
         {.command = "FI", .LineNum = 7, .condition = "1", .Output = 4, .Condition2 = "Call", .JumpProgram = true}},
        {"FS10100005", {.command = "FS", .Data = 1, .LineNum = 1, .condition = "0", .Output = 5}},
        {"RE54", {.command = "RE", .Data = "54"}},
        {"SC0000000A\\8005", {.command = "SC", .Data = 10, .VariableUsed = "\\8005h"}},
        {"SV0002\\9005", {.command = "SV", .Data = 2, .VariableUsed = "\\9005h"}},
        {"SV0080\\8005", {.command = "SV", .Data = 80, .VariableUsed = "\\8005h"}},
        {"NOa\\b comment", {.command = "NO", .Data = "a"}},
        {"NO\\0", {.command = "CO"}},
        {"MGHello\\0", {.command = "MG", .Data = "Hello", .Setting = "0", .VariableUsed = "-1"}},
        {"MGHello\\A00F", {.command = "MG", .Data = "Hello", .Setting = "0", .VariableUsed = "800Fh"}},
        {"MGHello\\800F", {.command = "MG", .Data = "Hello", .Setting = "1", .VariableUsed = "800Fh"}},
        {"SL0", {.command = "SL", .Data = "0"}},
    };
    // Six lines before the one tested, so that a jump to line 5 names row 6.
    const QString before = cr("ST|ST|ST|ST|ST|ST|");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load(before + QString::fromLatin1(c.text) + cr("|EN|"));
        // Row 7 holds the tested line, after the six stops in rows 1 to 6.
        const ProgramLine& l = row(7);
        const ProgramLine& e = c.expected;
        EXPECT_EQ(l.command, e.command);
        // A field set to -1 in the expected line is not compared.
        if (!(e.Data == LineValue(-1))) {
            EXPECT_EQ(l.Data, e.Data);
        }
        if (!(e.LineNum == LineValue(-1))) {
            EXPECT_EQ(l.LineNum.toDouble(), e.LineNum.toDouble());
        }
        if (!(e.Speed == LineValue(-1))) {
            EXPECT_EQ(l.Speed.toDouble(), e.Speed.toDouble());
        }
        if (e.condition != "-1") {
            EXPECT_EQ(l.condition, e.condition);
        }
        if (!(e.Output == LineValue(-1))) {
            EXPECT_EQ(l.Output, e.Output);
        }
        if (e.Setting != "-1") {
            EXPECT_EQ(l.Setting, e.Setting);
        }
        if (e.Condition2 != "-1") {
            EXPECT_EQ(l.Condition2, e.Condition2);
        }
        // JumpProgram has no -1 to mark it unset, so it is compared only for GT and FI lines.
        if (e.command == "GT" || e.command == "FI") {
            EXPECT_EQ(l.JumpProgram, e.JumpProgram);
        }
        if (!e.VariableUsed.isEmpty()) {
            EXPECT_EQ(l.VariableUsed, e.VariableUsed);
        }
    }
    EXPECT_TRUE(loadPrompter.messages.isEmpty());
}

TEST_F(LoadTest, HeldSpeedsAndMovesWithoutOutputs)
{
    // The SP argument is 20 converted to counts and written as hex, so the speed comes back as 20
    // to within 1e-3.
    const double twenty = GetInteger(20 / settings.DistancePerCount);
    load(cr("FL2B6|SP") + GetHex(twenty) +
         cr("|TA64|TD64|FP2B6|AD15B\\1002|AD15B\\0003|FL2B6|HM1|EN|"));
    // Row 1's FL comes before any SP, TA or TD: its speed reads as 12 and its AccelTime stays
    // empty.
    EXPECT_EQ(row(1).Speed.toDouble(), 12);
    EXPECT_TRUE(row(1).AccelTime.isEmptyText());
    // Row 2 takes both AD lines; the second, \0003, becomes its second output with condition 0.
    EXPECT_EQ(row(2).Setting2, 1);
    EXPECT_EQ(row(2).Condition2, "0");
    // Row 3's FL has no lines of its own before it. It has no outputs and keeps the speed of 20
    // and the acceleration of 100 already read.
    EXPECT_EQ(row(3).Setting, "0");
    EXPECT_EQ(row(3).Setting2, 0);
    EXPECT_NEAR(row(3).Speed.toDouble(), 20, 1e-3);
    EXPECT_EQ(row(3).AccelTime.toDouble(), 100);
    // HM1 is read with speed 12, not the 20 of the earlier SP line, and with Setting 1.
    EXPECT_EQ(row(4).command, "HM");
    EXPECT_EQ(row(4).Speed.toDouble(), 12);
    EXPECT_EQ(row(4).Setting, "1");
}

TEST_F(LoadTest, AutoStartSetsAutoExecute)
{
    settings.AutoExecute = 0;
    // AU writes no row: it sets AutoExecute, so ST lands at row 1.
    load(cr("AU|ST|EN|"));
    EXPECT_EQ(settings.AutoExecute, 1);
    EXPECT_EQ(row(1).command, "ST");
}

TEST_F(LoadTest, TextsThatCannotBeReadLeaveTheDocumentAlone)
{
    struct Case {
        const char* text;
        ProgramOrigin origin;
        const char* message;
        const char* title;
    };
    // An empty text, a busy reply from the controller and a text with no bare EN are each refused
    // with one exclamation message. The busy reply's message has no title.
    const Case cases[] = {
        {"", ProgramOrigin::File, "The program contains no data.", "Open Program"},
        {"Prg running", ProgramOrigin::Controller,
         "The controller is busy executing a program. You need to stop the program in order to upload a program.",
         ""},
        {"ST\rWT64\r", ProgramOrigin::File,
         "The program doesn't have the END OF PROGRAM command. If you uploaded this program from the controller, "
         "an error might have occurred during transmission. If you are opening this program from a file, the "
         "file might be corrupted",
         "Incomplete program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Row 5 is set to ST before each load, so the check below shows the document was left
        // alone.
        loaded.SelectRow(5);
        loaded.UpdateCurLine({.command = "ST"});
        loadPrompter.messages.clear();
        const LoadResult r = load(QString::fromLatin1(c.text), c.origin);
        EXPECT_EQ(r.status, LoadResult::Refused);
        EXPECT_EQ(row(5).command, "ST");
        ASSERT_EQ(loadPrompter.messages.size(), 1);
        EXPECT_EQ(loadPrompter.messages[0].text, c.message);
        EXPECT_EQ(loadPrompter.messages[0].title, c.title);
        EXPECT_EQ(loadPrompter.messages[0].icon, Icon::Exclamation);
    }
}

TEST_F(LoadTest, ReplyCutShortIsRefusedAndLeavesTheDocumentAlone)
{
    // A file load first fills row 1 with RP, which each refused reply must leave in place.
    ASSERT_EQ(load(cr("RP3|EN|"), ProgramOrigin::File).status, LoadResult::Loaded);
    // None of the three replies ends with a bare EN; the first stops partway through a jump.
    for (const char* cut : {"ST|WT64|GT0", "ST|WT64|", "ST|MGa>b\\0|"}) {
        SCOPED_TRACE(cut);
        loadPrompter.messages.clear();
        const LoadResult r = load(cr(cut), ProgramOrigin::Controller);
        EXPECT_EQ(r.status, LoadResult::Refused);
        EXPECT_EQ(row(1).command, "RP");
        ASSERT_EQ(loadPrompter.messages.size(), 1);
        EXPECT_EQ(loadPrompter.messages[0].title, "Incomplete program");
    }
}

TEST_F(LoadTest, UnknownCommandAsksForEachAnswer)
{
    // Yes keeps the unknown line as a ZZ row at row 2. The message numbers it as the text's second
    // line.
    loadPrompter.answer(Answer::Yes);
    load(cr("ST|ZZ12|WT64|EN|"));
    ASSERT_EQ(loadPrompter.messages.size(), 1);
    EXPECT_EQ(loadPrompter.messages[0].text, "Unrecognized command in program line #2\r\rDo you want to continue?");
    EXPECT_EQ(loadPrompter.messages[0].title, "Unrecognized command");
    EXPECT_EQ(row(2).command, "ZZ");
    EXPECT_EQ(row(3).command, "WT");

    // With No the load stops: row 1's ST is already read and stays, while row 2 stays empty.
    loadPrompter.answer(Answer::No);
    const LoadResult r = load(cr("ST|ZZ12|WT64|EN|"));
    EXPECT_EQ(r.status, LoadResult::Stopped);
    EXPECT_EQ(row(1).command, "ST");
    EXPECT_TRUE(row(2).isEmpty());
    ASSERT_FALSE(loadPrompter.statuses.isEmpty());
    EXPECT_EQ(loadPrompter.statuses.last().text, "Loading of program has been terminated");
    EXPECT_EQ(loadPrompter.statuses.last().kind, StatusKind::Exclamation);
}

TEST_F(LoadTest, UnreadableValueAsksAndYesDropsTheLine)
{
    // Two Yes answers: one for the unreadable HMx and one for GT0FFF. Both lines are dropped, so
    // ST and WT move up to rows 1 and 2.
    loadPrompter.answer(Answer::Yes);
    loadPrompter.answer(Answer::Yes);
    load(cr("HMx|ST|GT0FFF|WT1|EN|"));
    // The homing line and the jump past the end of every line map are dropped.
    ASSERT_EQ(loadPrompter.messages.size(), 2);
    EXPECT_EQ(loadPrompter.messages[0].text, "Unexpected error loading source code function. Do you want to continue?");
    EXPECT_EQ(loadPrompter.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(row(1).command, "ST");
    EXPECT_EQ(row(2).command, "WT");
    loadPrompter.messages.clear();
    loadPrompter.answer(Answer::No);
    // With No at HMx the load stops after ST, leaving row 2 empty.
    EXPECT_EQ(load(cr("ST|HMx|WT1|EN|")).status, LoadResult::Stopped);
    EXPECT_TRUE(row(2).isEmpty());
}

TEST_F(LoadTest, FullProgramOfLongMovesJumpsToItsLastRow)
{
    // 99 moves with two outputs (six lines each) and a jump to the last of them: far more
    // controller lines than a map of 405 entries holds.
    for (int r = 1; r <= 99; ++r)
        put(r, {.command = "FL", .Data = 0.1 * r, .Setting = "1", .Speed = 5.0, .AccelTime = 50, .Deceltime = 50,
                .condition = "1", .Output = 1, .AfterDist = 0.05, .Setting2 = 1, .Condition2 = "0", .Output2 = 2,
                .AfterDist2 = 0.06});
    put(100, {.command = "GT", .LineNum = 99});
    const QString original = text();
    // Each move writes six lines, and the jump and the closing EN add two: 596 lines.
    EXPECT_EQ(controllerLines(original).size(), 99 * 6 + 2);
    const LoadResult r = load(original);
    EXPECT_EQ(r.rows, 100);
    EXPECT_EQ(row(100).LineNum.toDouble(), 99);
    EXPECT_EQ(shown(regenerated()), shown(original));
    EXPECT_TRUE(loadPrompter.messages.isEmpty());
}

TEST_F(LoadTest, MoreThanAHundredRowsAsksOnceAndNeverOverwritesRow100)
{
    QString text;
    for (int i = 1; i <= 102; ++i)
        text += QStringLiteral("WT%1\r").arg(QString::number(i, 16).toUpper());
    text += "EN\r";
    // One Yes answers the single question about rows past 100. The load completes with truncated
    // set.
    loadPrompter.answer(Answer::Yes);
    const LoadResult r = load(text);
    EXPECT_EQ(r.status, LoadResult::Loaded);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(loadPrompter.messages.size(), 1);
    EXPECT_EQ(row(100).Data.toDouble(), 100);
    // With No, the same text stops instead.
    loadPrompter.answer(Answer::No);
    EXPECT_EQ(load(text).status, LoadResult::Stopped);
}

TEST_F(LoadTest, ComparisonJumpAfterACallIsNoCall)
{
    // The call before it must not make the comparison jump to a program a call.
    load(cr("GT3005|GT80051305\\8006|EN|"));
    EXPECT_EQ(row(2).Condition2, "Goto");
    EXPECT_TRUE(row(2).JumpProgram);
    // Regenerated as a Goto, the bits stay 1305 rather than the 7305 a call word would have.
    EXPECT_EQ(shown(regenerated()), "GT3005|GT80051305\\8006|EN|");
}

TEST_F(LoadTest, JumpToAnEmptyRowAfterTheLastCommandStillEndsTheProgramOnReload)
{
    put(1, {.command = "GT", .LineNum = 6, .Condition2 = "Goto"});
    put(2, {.command = "ST"});
    const QString original = text();
    EXPECT_TRUE(original.startsWith(cr("GT0002|ST|EN"))) << original.toStdString();
    ASSERT_EQ(load(original).status, LoadResult::Loaded);
    EXPECT_EQ(row(1).command, "GT");
    EXPECT_EQ(row(1).LineNum.toDouble(), 3) << "the row after the last command, not row 0";
    EXPECT_EQ(shown(regenerated()), shown(original));
}

TEST_F(LoadTest, LinesLetGoDoNotMoveTheJumps)
{
    // The move has no acceleration or deceleration to write; the user lets both lines go.
    ASSERT_EQ(load(cr("SP89|FL56B|WT0001|GT0002|EN|")).status, LoadResult::Loaded);
    EXPECT_EQ(row(3).command, "GT");
    EXPECT_EQ(row(3).LineNum.toDouble(), 2);
    // Enough Yes answers for any question; only two are asked, for the move's missing acceleration
    // and deceleration.
    ScriptedPrompter yes;
    for (int i = 0; i < 4; ++i)
        yes.answer(Answer::Yes);
    const GeneratedSource first = GetSourceCode(loaded, settings, yes);
    EXPECT_EQ(yes.messages.size(), 2);
    EXPECT_EQ(shown(first.text), "SP89|FL56B|WT1|GT0002|EN|");
    EXPECT_EQ(first.LineMap[3], 3);

    // Saved again after reopening: the same text.
    ASSERT_EQ(load(first.text).status, LoadResult::Loaded);
    const GeneratedSource second = GetSourceCode(loaded, settings, yes);
    EXPECT_EQ(second.text, first.text);
}

TEST_F(LoadTest, JumpLetGoMovesTheJumpsAfterIt)
{
    put(1, {.command = "GT", .LineNum = 4, .Condition2 = "Goto"});
    put(2, {.command = "GT", .LineNum = 200, .Condition2 = "Goto"});  // no such row
    put(3, {.command = "WT", .Data = 1});
    put(4, {.command = "ST"});
    prompter.answer(Answer::Yes);
    // Row 2's jump to row 200 is let go with Yes, so WT and ST move up one line and the jump to
    // row 4 is written GT0002.
    EXPECT_EQ(shown(text()), "GT0002|WT1|ST|EN|");
    EXPECT_EQ(prompter.messages.size(), 1);
}

TEST_F(LoadTest, MalformedVariableReferencesStayAsTheyAre)
{
    // Each text holds variable references that are cut short or unusual. Loading and regenerating
    // must reach a text that reloads to itself.
    for (const char* program : {"SP\\|TA64|TD64|FL2B6|EN|", "SP\\8|TA\\h|TD64|FL\\80|EN|", "WT\\|RP\\1h|EN|",
                                "SP1|TA1|TD1|FL1|AD\\1\\0802|EN|", "RP000007\\0005|ST|EN|",
                                "GT80010200\\1h|SC00001B17h|SV0007\\9h|MGa\\1h|MGb\\AA0|SV0080\\8\\T|SV0080|EN|"}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(load(cr(program)).status, LoadResult::Loaded);
        const QString once = regenerated();
        ASSERT_EQ(load(once).status, LoadResult::Loaded);
        EXPECT_EQ(shown(regenerated()), shown(once));
    }
    ASSERT_EQ(load(cr("SP\\|TA64|TD64|FL2B6|EN|")).status, LoadResult::Loaded);
    EXPECT_EQ(shown(regenerated()), "SP\\|TA64|TD64|FL2B6|EN|");
}
