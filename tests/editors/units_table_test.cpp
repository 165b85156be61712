// One value in both editions and every distance or angle unit: each place that takes a value
// (move editor, Set Variable, the Variables window's aid, the Display move, the capture target,
// the Setup fields) turns it into the same controller counts, and each place that shows counts
// (line description, Display, plot, CSV export, the aid, the settings upload) shows the value
// back within one count.
#include "daq/daqexport.h"
#include "daq/samples.h"
#include "display/manualmotion.h"
#include "editors/feed_dialog.h"
#include "editors/variables_dialog.h"
#include "editorsupport.h"
#include "link/encodings.h"
#include "program/linedescription.h"
#include "program/sourcegenerator.h"
#include "setup/settingstransfer.h"
#include "setup/setupform.h"
#include "shell/linkcontroller.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

using namespace kelvanta;
using kelvanta::test::EditorFixture;

namespace {

struct Case {
    Edition edition;
    const char* unit;
    double typed;      // in the unit, exact in every field's decimals
    qint32 counts;     // what the controller must get
};

// 1-in. bore: 693.509 counts per inch; rotary: 4096 counts per turn.
const Case Cases[] = {
    {Edition::Linear, "in", 2.5, 1734},     {Edition::Linear, "in", -1.25, -867},
    {Edition::Linear, "mm", 63.5, 1734},    {Edition::Linear, "mm", -12.7, -347},
    {Edition::Rotary, "deg", 90, 1024},     {Edition::Rotary, "deg", -45.5, -518},
    {Edition::Rotary, "deg", 360, 4096},    {Edition::Rotary, "rad", 1.57, 1023},
    {Edition::Rotary, "rad", -0.79, -515},
};

Settings settingsFor(const Case& c)
{
    Settings s = settings();
    s.edition = c.edition;
    s.BoreIndex = 0;
    s.PreviousBoreSize = -1;
    ScriptedPrompter quiet;
    Bore_Select(s, quiet, QString());
    const auto& list = distanceUnits(c.edition);
    for (int i = 0; i < list.size(); ++i)
        if (QLatin1String(list[i].name) == QLatin1String(c.unit))
            s.chooseDistanceUnit(i);
    return s;
}

QString describe(const Case& c) { return QStringLiteral("%1 %2").arg(c.typed).arg(QLatin1String(c.unit)); }

// The first number in a text.
double firstNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).toDouble() : std::nan("");
}

QPushButton* buttonWithText(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

TEST_F(EditorFixture, EveryPlaceGivesTheSameCountsAndShowsTheValueBack)
{
    ScriptedPrompter quiet;
    LinkController link(quiet);  // the aid converts without the controller
    for (const Case& c : Cases) {
        SCOPED_TRACE(describe(c).toStdString());
        settings() = settingsFor(c);
        const Settings& s = settings();
        const double oneCount = std::abs(s.countsToShownDistance(1));

        // ---- places that take a value

        // The move editor: an absolute move, then the program text.
        FeedDialog move(QStringLiteral("move"), ProgramLine{.command = "CO"});
        move.row(3)->field()->setValue(c.typed);
        move.pressOK();
        ASSERT_EQ(move.result().command, "FP");
        ProgramRows rows{};
        rows[1] = move.result();
        const QString source = GetSourceCode(rows, s, quiet).text;
        EXPECT_TRUE(source.split(u'\r').contains(QStringLiteral("FP") + GetHex(c.counts))) << source.toStdString();

        // Set Variable, "a distance or a velocity" ticked: the variable holds counts.
        SetVarDialog setVar(ProgramLine{.command = "CO"});
        setVar.selectVariable(3);
        setVar.chooseSource(QStringLiteral("Numerical Value"));
        setVar.distanceBox()->setChecked(true);
        setVar.valueField()->setValue(c.typed);
        setVar.pressOK();
        ASSERT_EQ(setVar.result().command, "SC");
        EXPECT_EQ(GetInteger(setVar.result().Data.toDouble()), c.counts);

        // The Variables window's aid.
        ChngeVarDialog aid(link);
        aid.lengthField()->setValue(c.typed);
        buttonWithText(&aid, QStringLiteral("Convert to Encoder Counts"))->click();
        EXPECT_EQ(aid.countsField()->value(), c.counts);

        // Display & Diagnostics, Move.
        EXPECT_EQ(moveTargetCounts(c.typed, s), c.counts);

        // The capture target.
        EXPECT_EQ(GetInteger(s.shownDistanceToCounts(c.typed)), c.counts);

        // The Setup window's forward limit, as the download sends it.
        Settings setup = s;
        SetupForm form(setup, quiet);
        form.setText(SetupField::Forward, QString::number(c.typed));
        const QStringList commands = settingsCommands(setup, false);
        EXPECT_TRUE(commands.contains(QStringLiteral("A") + GetHex(c.counts))) << commands.join(u' ').toStdString();

        // ---- places that show counts

        // The line description of a move to those counts.
        ProgramLine line = move.result();
        const QString sentence = GetLineDescription(line, s);
        const QString shownAt = sentence.mid(sentence.indexOf(QLatin1String(" to ")) + 4);
        EXPECT_NEAR(firstNumber(shownAt), c.typed, oneCount) << sentence.toStdString();

        // Display: the positions read ("p") as shown.
        EXPECT_NEAR(formatUnitValue(s.countsToShownDistance(c.counts), s.DistanceUnit.format).toDouble(), c.typed,
                    oneCount);

        // The plot and the CSV export of a recording standing at those counts.
        daq::Capture capture;
        capture.type = daq::Position;
        capture.samples = QVector<double>(8, double(c.counts));
        const QVector<double> plotted = daq::plottedValues(capture.samples, capture.type, 0, daq::scaleUnits(s));
        EXPECT_NEAR(*std::max_element(plotted.begin(), plotted.end()), c.typed, oneCount);
        const QList<QByteArray> csv = daq::samplesCsv(capture, s).split('\n');
        ASSERT_GE(csv.size(), 2);
        EXPECT_NEAR(csv[1].split(',').value(1).trimmed().toDouble(), c.typed, oneCount) << csv[1].toStdString();

        // The aid back from counts.
        aid.countsField()->setValue(c.counts);
        buttonWithText(&aid, QStringLiteral("Convert to Length"))->click();
        EXPECT_NEAR(aid.lengthField()->value(), c.typed, oneCount);

        // The settings upload: the limits read ("dm") in the forward limit field.
        Settings uploaded = s;
        SetupForm upForm(uploaded, quiet);
        SettingsReplies replies;
        replies.ok = true;
        replies.replies.append({QStringLiteral("dm"), QStringLiteral("RL=") + get8digitshex(qint32(0)) + QStringLiteral("   FL=") +
                                                          get8digitshex(c.counts)});
        applySettingsReplies(upForm, replies, QString());
        EXPECT_NEAR(fieldNumber(upForm.text(SetupField::Forward)), c.typed, oneCount)
            << upForm.text(SetupField::Forward).toStdString();
        EXPECT_EQ(GetInteger(uploaded.distanceToCounts(uploaded.ForwardLimit)), c.counts);
    }
}
