// Setup files: reading through the field rules, the fallbacks of older files, the signature,
// writing, and the round trip window -> file -> window in both unit systems and bores (also
// through a plain INI reader).
#include "link/prompter.h"
#include "setup/appinfo.h"
#include "setup/inifile.h"
#include "setup/setupfile.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Fixture for the load and save tests: a temporary directory for the files, a settings record, a
// scripted prompter that records messages and statuses, and a form bound to both. s and prompter
// are declared before form, so they are constructed first and the form receives live objects.
class SetupFiles : public ::testing::Test {
protected:
    SetupFiles()
    {
        // Linear start settings, then the British system, so each test begins in inches unless the
        // file it loads says otherwise.
        prepareStartSettings(s, Edition::Linear);
        form.chooseBritish();
    }
    // Writes a setup file and returns its path. The [General] section carries the given Reference
    // and the [Setup] section holds the raw lines. The default reference is the one the loader
    // accepts; the signature test passes others.
    QString write(const QByteArray& setupLines, const QByteArray& reference = "Harlenby Kelvanta Software")
    {
        // The counter is raised before use, so the files are f1.stp, f2.stp and so on, and a later
        // write never overwrites a file an earlier step still reads.
        const QString path = dir.filePath(QStringLiteral("f%1.stp").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The lines are appended as given, so each caller ends its own lines with CRLF, as the
        // header does.
        f.write("[General]\r\nReference=" + reference + "\r\n[Setup]\r\n" + setupLines);
        return path;
    }
    QTemporaryDir dir;
    int files = 0;
    Settings s;
    ScriptedPrompter prompter;
    SetupForm form{s, prompter};
};

// Fills every control as a user would type.
void typeAll(SetupForm& f, bool metric)
{
    // Units are chosen before any text is typed, so each length below is read in that system:
    // 254.0 mm or 10.5 in for the stroke, for example.
    if (metric)
        f.chooseMetric();
    else
        f.chooseBritish();
    // Index 1 of the time list is seconds (as the form tests note), so the accel, decel and
    // time-out texts are in seconds.
    f.chooseList(SetupList::Time, 1);
    f.chooseList(SetupList::Orientation, 1);
    f.chooseList(SetupList::Valves, 1);
    const QList<QPair<SetupField, QString>> texts = {
        {SetupField::Stroke, metric ? "254.0" : "10.5"},   {SetupField::Speed, metric ? "127.0" : "5.25"},
        {SetupField::Accel, "0.1"},                         {SetupField::Decel, "0.25"},
        {SetupField::Band, metric ? "0.5" : "0.02"},        {SetupField::InPosTimeout, "2.5"},
        {SetupField::Torque, "50"},                         {SetupField::KP, "40"},
        {SetupField::KI, "3"},                              {SetupField::KV, "8"},
        {SetupField::KT, "30"},                             {SetupField::Monitor, "1.5"},
        {SetupField::Forward, metric ? "250.0" : "9.75"},  {SetupField::Reverse, metric ? "-12.5" : "-0.5"},
        {SetupField::MaxSpeed, metric ? "1000.0" : "40.0"}, {SetupField::SpeedError, metric ? "50.0" : "2.0"},
        {SetupField::Password, "1234"},
    };
    for (const auto& [field, text] : texts)
        f.setText(field, text);
    f.setTick(SetupTick::EnableSoft, 1);
    f.setTick(SetupTick::AutoExec, 1);
    // The names go into the settings directly, not through a control: seven inputs and four
    // outputs.
    for (int j = 0; j < 7; ++j)
        f.settings().InputNames[j] = QStringLiteral("Sensor %1").arg(j + 1);
    for (int j = 0; j < 4; ++j)
        f.settings().OutputNames[j] = QStringLiteral("Valve %1").arg(j + 1);
    // Two names then differ from the numbered pattern; the plain reader test looks for O4=Gripper.
    f.settings().InputNames[0] = "Part present";
    f.settings().OutputNames[3] = "Gripper";
}

// Compares the saved fields one by one. Units are compared by name only, and the bore and distance
// per count are not compared.
void expectSameSettings(const Settings& a, const Settings& b)
{
    EXPECT_EQ(a.StrokeLength, b.StrokeLength);
    EXPECT_EQ(a.DefaultSpeed, b.DefaultSpeed);
    EXPECT_EQ(a.DefaultAccelTime, b.DefaultAccelTime);
    EXPECT_EQ(a.DefaultDecelTime, b.DefaultDecelTime);
    EXPECT_EQ(a.InPositionBand, b.InPositionBand);
    EXPECT_EQ(a.InPositionTimeout, b.InPositionTimeout);
    EXPECT_EQ(a.HoldingTorque, b.HoldingTorque);
    EXPECT_EQ(a.ForwardLimit, b.ForwardLimit);
    EXPECT_EQ(a.ReverseLimit, b.ReverseLimit);
    EXPECT_EQ(a.MaxSpeed, b.MaxSpeed);
    EXPECT_EQ(a.SpeedErrorLimit, b.SpeedErrorLimit);
    EXPECT_EQ(a.SoftLimits, b.SoftLimits);
    EXPECT_EQ(a.AutoExecute, b.AutoExecute);
    EXPECT_EQ(a.GainKP, b.GainKP);
    EXPECT_EQ(a.GainKI, b.GainKI);
    EXPECT_EQ(a.GainKV, b.GainKV);
    EXPECT_EQ(a.GainKT, b.GainKT);
    EXPECT_EQ(a.MonitorTime, b.MonitorTime);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.OrientationIndex, b.OrientationIndex);
    EXPECT_EQ(a.ValvesIndex, b.ValvesIndex);
    EXPECT_EQ(a.DistanceUnit.name, b.DistanceUnit.name);
    EXPECT_EQ(a.SpeedUnit.name, b.SpeedUnit.name);
    EXPECT_EQ(a.TimeUnit.name, b.TimeUnit.name);
    EXPECT_EQ(a.InputNames, b.InputNames);
    EXPECT_EQ(a.OutputNames, b.OutputNames);
}

}  // namespace

TEST_F(SetupFiles, RoundTripInBothUnitSystemsAndBores)
{
    for (int bore : {0, 1})
        for (bool metric : {false, true}) {
            SCOPED_TRACE(QStringLiteral("bore %1 metric %2").arg(bore).arg(metric).toStdString());
            Settings a;
            prepareStartSettings(a, Edition::Linear);
            // The bore is set before selectBore, so the form applies this bore's distance per
            // count before any text is typed or read.
            a.BoreIndex = static_cast<qint16>(bore);
            ScriptedPrompter pa;
            SetupForm fa(a, pa);
            fa.selectBore("Kelvan.ini");
            typeAll(fa, metric);
            // One file per bore and unit system, for example rt01.stp for bore 0 in metric, since
            // a bool argument prints as 0 or 1.
            const QString path = dir.filePath(QStringLiteral("rt%1%2.stp").arg(bore).arg(metric));
            QString why;
            ASSERT_TRUE(SaveSetupSettings(fa, path, &why)) << why.toStdString();

            Settings b;
            prepareStartSettings(b, Edition::Linear);
            b.BoreIndex = static_cast<qint16>(bore);
            ScriptedPrompter pb;
            SetupForm fb(b, pb);
            fb.selectBore("Kelvan.ini");
            // The reading form starts in British units whatever fa used, so matching a metric fa
            // shows that the file's own unit keys bring the system back.
            fb.chooseBritish();
            const SetupLoad load = GetSetupSettings(fb, path, "Kelvan.ini");
            EXPECT_TRUE(load.valid);
            EXPECT_TRUE(load.outOfRange.isEmpty());
            EXPECT_TRUE(pb.messages.isEmpty());
            expectSameSettings(a, b);
            // Besides the settings, each field's displayed text must come back character for
            // character, which also checks the formatting after the unit switch.
            for (int i = 0; i < SetupFieldCount; ++i)
                EXPECT_EQ(fa.text(SetupField(i)), fb.text(SetupField(i))) << i;
        }
}

TEST_F(SetupFiles, APlainIniReaderReadsTheSameValues)
{
    // Metric, so distances are written from the metric texts.
    typeAll(form, true);
    const QString path = dir.filePath("plain.stp");
    ASSERT_TRUE(SaveSetupSettings(form, path));
    // The save is checked before the skip, so without python3 the test still proves the file can
    // be written.
    if (QStandardPaths::findExecutable("python3").isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess py;
    // The script prints section|key|value for every key. optionxform=str keeps the keys' case,
    // which configparser would otherwise lower, and RawConfigParser reads values without %
    // interpolation.
    py.start("python3", {"-c",
                         "import configparser,sys\n"
                         "c=configparser.RawConfigParser()\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1],encoding='utf-8')\n"
                         "for s in c.sections():\n"
                         "  for k,v in c.items(s): print(s+'|'+k+'|'+v)\n",
                         path});
    // Allows up to 20 seconds for the interpreter to start and finish.
    ASSERT_TRUE(py.waitForFinished(20000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    IniDocument doc;
    ASSERT_TRUE(doc.load(path));
    int setupKeys = 0;
    // Every key the other reader sees must have the same value in IniDocument; a line that does
    // not split into exactly three parts fails at once.
    for (const QString& line : lines) {
        const QStringList p = line.split('|');
        ASSERT_EQ(p.size(), 3) << line.toStdString();
        EXPECT_EQ(doc.value(p[0], p[1]), p[2]) << line.toStdString();
        // A bool adds as 0 or 1, so this counts only the [Setup] keys.
        setupKeys += p[0] == "Setup";
    }
    // 27 keys are written under [Setup] here.
    EXPECT_EQ(setupKeys, 27);
    EXPECT_TRUE(lines.contains("Setup|In Pos Timeout|2.5"));
    // The key is present with an empty value, which configparser reports as an empty string rather
    // than leaving the key out.
    EXPECT_TRUE(lines.contains("Setup|Distance Unit|"));
    // Output names are written under [IO Names] as O plus the output's number, so the fourth
    // output, renamed by typeAll, is O4.
    EXPECT_TRUE(lines.contains("IO Names|O4|Gripper"));
}

TEST_F(SetupFiles, MillimetresPerMinuteStayChosen)
{
    // A metric file in mm/min: the loader keeps that speed unit, whereas chooseMetric on the form
    // replaces mm/min with mm/sec.
    GetSetupSettings(form, write("Distance Unit2=mm\r\nSpeed Unit=mm/min\r\nSpeed=1524.0\r\n"), "Kelvan.ini");
    EXPECT_EQ(s.SpeedUnit.name, "mm/min");
    // The stored speed is the file's 1524.0 divided by the factor the expectation spells out,
    // 1523.9999, so it is about 1.0000001 rather than exactly 1.
    EXPECT_NEAR(s.DefaultSpeed, 1524.0 / 1523.9999, 1e-6);
}

TEST_F(SetupFiles, OlderFilesAndMissingKeys)
{
    // No "Distance Unit2", but Distance Unit=mm; older key names; no time-out; no IO names.
    GetSetupSettings(form, write("Distance Unit=mm\r\nTime Unit=msec\r\nAccuracy=0.02\r\nHold. Torque=50\r\n"
                                 "Forward Position Limit=100\r\nReverse Position Limit=-5\r\n"),
                     "Kelvan.ini");
    // With no Distance Unit2, the older Distance Unit key still picks the unit.
    EXPECT_EQ(s.DistanceUnit.name, "mm");
    // With no time-out key, this msec file gets 60000, one minute.
    EXPECT_FLOAT_EQ(s.InPositionTimeout, 60000);
    EXPECT_EQ(s.InPositionBand, 0.0f);  // 0.02 mm is below the minimum: refused
    // Hold. Torque is an older name for the holding torque; 50 is stored as 54, as when typed into
    // the form.
    EXPECT_EQ(s.HoldingTorque, 54);
    // Limits given in mm are stored divided by 25.4, so 100 mm is kept as about 3.937.
    EXPECT_NEAR(s.ForwardLimit, 100 / 25.4, 1e-6);
    EXPECT_NEAR(s.ReverseLimit, -5 / 25.4, 1e-6);
    // With no IO names, the defaults are numbered from 1: the seventh input and the first output.
    EXPECT_EQ(s.InputNames[6], "Input 7");
    EXPECT_EQ(s.OutputNames[0], "Output 1");

    // The same band of 0.02, now in inches, is at or above the 0.010 in minimum and is kept. The
    // absent time-out is again 60000 even though this file's time unit is seconds.
    GetSetupSettings(form, write("Distance Unit2=in\r\nTime Unit=sec\r\nAccuracy=0.02\r\n"), "Kelvan.ini");
    EXPECT_FLOAT_EQ(s.InPositionTimeout, 60000);
    EXPECT_FLOAT_EQ(s.InPositionBand, 0.02f);
}

TEST_F(SetupFiles, SignatureIsComparedExactly)
{
    // A reference other than the fixture's default is also accepted, with no message.
    GetSetupSettings(form, write("Speed=3\r\n", "Harlenby Dorvex Software"), "Kelvan.ini");
    EXPECT_FLOAT_EQ(s.DefaultSpeed, 3);
    EXPECT_TRUE(prompter.messages.isEmpty());

    // Differs from the accepted reference only in letter case, and is refused.
    const QString bad = write("Speed=4\r\n", "harlenby kelvanta software");
    const SetupLoad load = GetSetupSettings(form, bad, "Kelvan.ini");
    EXPECT_FALSE(load.valid);
    // Still the 3 from the load before: nothing of the refused file is applied.
    EXPECT_FLOAT_EQ(s.DefaultSpeed, 3);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, "Invalid INI file");
    EXPECT_EQ(prompter.messages[0].text, "The file " + bad + " is not a valid INI file for this program.");
    // The last status after the refusal ends at "from " with no file name after it.
    EXPECT_EQ(prompter.statuses.last().text, "Settings have been loaded successfully from ");
}

TEST_F(SetupFiles, OutOfRangeValuesGiveOneMessage)
{
    // Three values outside their ranges in one file.
    GetSetupSettings(form, write("Distance Unit2=in\r\nSpeed=9999\r\nKP=500\r\nHolding Torque=150\r\n"), "Kelvan.ini");
    // A single message lists every offending key with its value as "key = value".
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("Speed = 9999"));
    EXPECT_TRUE(prompter.messages[0].text.contains("KP = 500"));
    EXPECT_TRUE(prompter.messages[0].text.contains("Holding Torque = 150"));
    // The speed is held to 2540, the same upper bound a typed speed is held to in the form tests.
    EXPECT_FLOAT_EQ(s.DefaultSpeed, 2540);
    // KP is held to 128 and shown as such.
    EXPECT_EQ(form.text(SetupField::KP), "128");
    // The torque is held to 100 and stored as 108, the same result as a typed 100.
    EXPECT_EQ(s.HoldingTorque, 108);
}

TEST_F(SetupFiles, DefaultFileAndMissingFile)
{
    // The default file is never written in the temporary directory. Passing it as both file and
    // default name gives the default-settings status.
    const QString def = dir.filePath("Kelvan.ini");
    GetSetupSettings(form, def, def);
    EXPECT_EQ(prompter.statuses.last().text, "Default settings have been loaded successfully.");
    EXPECT_EQ(LastLoadMessage(), "Default settings have been loaded successfully.");
    // SetupFileName() returns a reference that can be assigned; a name is put there so the next
    // load can be seen to clear it.
    SetupFileName() = "x.stp";
    GetSetupSettings(form, dir.filePath("none.stp"), def);
    // A file that does not exist gets the success status with its path, and the stored file name
    // is emptied.
    EXPECT_EQ(prompter.statuses.last().text, "Settings have been loaded successfully from " + dir.filePath("none.stp"));
    EXPECT_TRUE(SetupFileName().isEmpty());
}

TEST_F(SetupFiles, SavingKeepsOtherLinesAndWritesTheEmptyDistanceUnit)
{
    const QString path = dir.filePath("keep.stp");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // A comment line and a foreign section that the save must leave in place.
    f.write("; kept\r\n[Other]\r\nX=1\r\n");
    f.close();
    ASSERT_TRUE(SaveSetupSettings(form, path));
    IniDocument doc;
    doc.load(path);
    // The comment stays the first line and the foreign key keeps its value.
    EXPECT_EQ(doc.lines().first(), "; kept");
    EXPECT_EQ(doc.value("Other", "X"), "1");
    EXPECT_TRUE(doc.contains("Setup", "Distance Unit"));
    // Distance Unit is written even with an empty value, so contains() is true and the value is
    // the empty string.
    EXPECT_EQ(doc.value("Setup", "Distance Unit"), "");
    // The save writes the accepted reference under [General].
    EXPECT_EQ(doc.value("General", "Reference"), "Harlenby Kelvanta Software");
}

TEST_F(SetupFiles, AnEmptyOrNonNumericValueRefusesTheFileNamingItsKey)
{
    // A valid file, in inches, is loaded first as the baseline that every refused file must leave
    // unchanged.
    GetSetupSettings(form, write("Distance Unit2=in\r\nKP=40\r\nStroke=10\r\nSpeed=5\r\n"), "Kelvan.ini");
    ASSERT_TRUE(s.loaded);
    // Cleared so that each refused load can be seen not to set it again.
    s.loaded = false;
    // Each refused case below is checked against this copy.
    const Settings before = s;
    const struct {
        const char* lines;
        const char* said;
    } cases[] = {
        {"KP=x\r\nStroke=12\r\n", "the value of KP is not a number (\"x\")."},
        {"Stroke=\r\nKP=41\r\n", "the value of Stroke is empty."},
        {"Speed=fast\r\n", "the value of Speed is not a number (\"fast\")."},
        {"Hold. Torque=lots\r\n", "the value of Hold. Torque is not a number (\"lots\")."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        prompter.messages.clear();
        // Every case starts with Distance Unit2=mm, yet the unit below stays "in": even the valid
        // lines of a refused file are not applied.
        const QString path = write(QByteArray("Distance Unit2=mm\r\n") + c.lines);
        const SetupLoad load = GetSetupSettings(form, path, "Kelvan.ini");
        EXPECT_FALSE(load.valid);
        // The reason names the key as spelt in the file (the older Hold. Torque included) and
        // quotes a text that is not a number.
        EXPECT_EQ(load.refused, c.said);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, "The setup file " + path + " was not loaded: " + c.said + " Nothing was changed.");
        EXPECT_EQ(s.DistanceUnit.name, "in");
        // In the first two cases a valid key (Stroke=12, KP=41) sits next to the bad one and is
        // still not applied.
        EXPECT_EQ(s.GainKP, before.GainKP);
        EXPECT_EQ(s.StrokeLength, before.StrokeLength);
        EXPECT_EQ(s.DefaultSpeed, before.DefaultSpeed);
        EXPECT_FALSE(s.loaded);
    }
    // An empty password and an empty time-out keep their meanings (0, one minute).
    EXPECT_TRUE(GetSetupSettings(form, write("Password=\r\nIn Pos Timeout=\r\nTime Unit=msec\r\n"), "Kelvan.ini").valid);
    // An empty Password and an empty In Pos Timeout are allowed, and the empty time-out becomes
    // one minute in milliseconds.
    EXPECT_FLOAT_EQ(s.InPositionTimeout, 60000);
}
