// --json: every document parses, and holds the fields the manual lists, with numbers as
// numbers; watch gives one object a line. Read against kelvanta-sim on a pseudo-terminal.
#include "clirun.h"
#include "examples.h"
#include "support/qt_application.h"
#include "support/simprogram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// The output as one JSON object; a parse error fails the test.
QJsonObject document(const CliRun& r)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    // EXPECT rather than ASSERT lets the caller go on. On a parse failure doc.object() comes back
    // empty, so the caller's own key checks fail too. The raw output is printed beside the
    // parser's message so the tool's actual text can be seen.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out.toStdString();
    EXPECT_TRUE(doc.isObject()) << r.out.toStdString();
    return doc.object();
}

QStringList keys(const QJsonObject& o)
{
    // Sorting makes the comparison independent of the order the keys come back in, so every
    // expected key list in these tests is written alphabetically.
    QStringList k = o.keys();
    k.sort();
    return k;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The path is taken before f is destroyed. The file is closed and flushed on return, before
    // the tool is run on it.
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

}  // namespace

TEST(JsonCli, ControllerCommands)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QString port = sim.path();

    // A status document has exactly four keys. "online" must be the JSON boolean true, not a
    // string.
    CliRun r = runTool({"status", "--port", port, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject o = document(r);
    EXPECT_EQ(keys(o), QStringList({"identity", "online", "port", "state"}));
    EXPECT_EQ(o["online"], true);
    EXPECT_EQ(o["state"], "Halted");
    EXPECT_EQ(o["port"], port);

    // With --no-system only the added port is probed. The checks below look at the second entry of
    // the list.
    r = runTool({"ports", "--scan", "--no-system", "--add", port, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray listed = document(r)["ports"].toArray();
    ASSERT_EQ(listed.size(), 2) << r.out.toStdString();  // the simulated controller and the pty
    EXPECT_EQ(keys(listed[1].toObject()), QStringList({"answers", "identity", "label", "port"}));
    EXPECT_EQ(listed[1].toObject()["port"], port);
    EXPECT_EQ(listed[1].toObject()["identity"], "Kelvanta Ver 2.222");

    // The simulator takes "raise 3" on its console and then reports fault 03. Without the pause
    // the tool could ask for faults before the line is handled.
    sim.send(QStringLiteral("raise 3"));
    QThread::msleep(300);  // the console line is handled
    r = runTool({"faults", "--port", port, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    o = document(r);
    EXPECT_EQ(keys(o), QStringList({"cleared", "faults", "port"}));
    // The fault's text is a two-digit code, a dash and the message.
    EXPECT_EQ(o["faults"].toArray(), QJsonArray({"03-Position fault at program #0"}));
    // Clearing with --json reports the result as the boolean "cleared".
    r = runTool({"faults", "--port", port, "--clear", "--yes", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(document(r)["cleared"], true);

    // Three ticks 50 ms apart, each printed as one JSON object on its own line. trimmed() drops
    // the final line feed, so the split gives exactly three lines and no empty fourth.
    r = runTool({"watch", "--port", port, "--count", "3", "--interval", "50", "--units", "mm", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    for (const QByteArray& line : lines) {
        // A CliRun is built with code 0 and the single line as its output, so document() parses
        // one tick at a time.
        const QJsonObject tick = document({0, line, {}});
        EXPECT_EQ(keys(tick), QStringList({"actual", "brakeCurrent", "brakeCurrentUnit", "commanded", "distanceUnit",
                                           "inputs", "outputs", "positionError", "time", "timeUnit"}));
        // QJsonValue keeps every JSON number as a double, so isDouble() proves these values were
        // written as numbers, not as quoted text.
        EXPECT_TRUE(tick["actual"].isDouble() && tick["time"].isDouble() && tick["brakeCurrent"].isDouble());
        EXPECT_EQ(tick["distanceUnit"], "mm");
        // The inputs are one eight-character string.
        EXPECT_EQ(tick["inputs"].toString().size(), 8);
    }

    // A silent controller: the document says offline, the exit code says it failed.
    SimProgram silent({"--silent"});
    // A silent controller still gets a document on standard output; only the exit code of 1 marks
    // the failure.
    r = runTool({"status", "--port", silent.path(), "--json"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(document(r)["online"], false);
}

TEST(JsonCli, VerifyAndTheProgramAndSettingsFiles)
{
    QTemporaryDir dir;
    const QString example = examplesDir() + "/pick_and_place.prg";
    CliRun r = runTool({"describe", "--json", example});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject o = document(r);
    EXPECT_EQ(keys(o), QStringList({"file", "rows"}));
    const QJsonArray rows = o["rows"].toArray();
    // The example has 15 rows. The "row" field counts from 1, so array index 2 is row 3.
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(keys(rows[2].toObject()), QStringList({"command", "description", "row"}));
    EXPECT_EQ(rows[2].toObject()["row"], 3);
    EXPECT_EQ(rows[2].toObject()["command"], "HM");
    EXPECT_EQ(rows[2].toObject()["description"], "Move to Home Position backward at 2.0 in/sec");

    // The rows are separated by carriage returns and end with CR CR LF, the same ending as the
    // other programs written in these tests. check must report two errors and exit with 1.
    r = runTool({"check", "--json", writeFile(dir, "loop.prg", "ST\rRE0\rRP3\rEN\r\r\n")});
    EXPECT_EQ(r.code, 1);
    o = document(r);
    EXPECT_EQ(keys(o), QStringList({"errors", "file", "ok", "warnings"}));
    EXPECT_EQ(o["ok"], false);
    EXPECT_EQ(o["errors"].toArray().size(), 2);
    r = runTool({"check", "--json", example});
    EXPECT_EQ(r.code, 0);
    // A clean program still has an "errors" key, holding an empty array rather than being left
    // out.
    EXPECT_EQ(document(r)["errors"].toArray(), QJsonArray());

    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    // The example is downloaded first so verify compares it with itself. With no --location the
    // location reported is "RAM".
    ASSERT_EQ(runTool({"download", "--port", sim.path(), example}).code, 0);
    r = runTool({"verify", "--port", sim.path(), "--json", example});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    o = document(r);
    EXPECT_EQ(keys(o), QStringList({"differences", "file", "location", "port", "same"}));
    EXPECT_EQ(o["same"], true);
    EXPECT_EQ(o["location"], "RAM");
    // A two-row file against the 15 rows held by the controller. The last difference is row 15,
    // and its "file" side is JSON null, not an empty string.
    r = runTool({"verify", "--port", sim.path(), "--json", writeFile(dir, "short.prg", "ST\rEN\r\r\n")});
    EXPECT_EQ(r.code, 1);
    o = document(r);
    EXPECT_EQ(o["same"], false);
    const QJsonObject last = o["differences"].toArray().last().toObject();
    EXPECT_EQ(keys(last), QStringList({"controller", "file", "row"}));
    EXPECT_EQ(last["row"], 15);
    EXPECT_TRUE(last["file"].isNull()) << "the file has no row 15";

    // A settings file in INI form with CRLF line ends: a general section, some setup values and
    // two I/O names.
    const QString setup = writeFile(dir, "m.stp",
                                    "[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\nKP=40\r\n"
                                    "Speed Unit=mm/sec\r\nDistance Unit2=mm\r\nStroke=254.0\r\nSpeed=127.0\r\n"
                                    "[IO Names]\r\nI1=Part present\r\nO4=Gripper\r\n");
    r = runTool({"settings", "show", setup, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    o = document(r);
    EXPECT_EQ(keys(o), QStringList({"file", "inputs", "outputs", "settings"}));
    // The inputs array has seven entries even though the file names only I1. Entry N-1 holds the
    // name of I<N>, so I1 is at 0 and O4 is at 3.
    EXPECT_EQ(o["inputs"].toArray().size(), 7);
    EXPECT_EQ(o["inputs"].toArray()[0], "Part present");
    EXPECT_EQ(o["outputs"].toArray()[3], "Gripper");
    // The settings come as an array of objects, each with "name", "value" and "unit". A map by
    // name makes lookup easy. A name that is absent yields an empty object, so its check fails
    // instead of crashing.
    QMap<QString, QJsonObject> byName;
    for (const QJsonValue& v : o["settings"].toArray())
        byName.insert(v.toObject()["name"].toString(), v.toObject());
    // KP=40 appears under its display name. Stroke=254.0 equals the JSON number 254, because only
    // numeric equality is tested.
    EXPECT_EQ(byName["KP - Proportional Gain"]["value"], 40);
    EXPECT_EQ(byName["Stroke"]["value"], 254);
    EXPECT_EQ(byName["Stroke"]["unit"], "mm");
    EXPECT_EQ(byName["Speed"]["unit"], "mm/sec");
    // A setting the file does not mention still appears, and its value is a boolean.
    EXPECT_TRUE(byName["Enable Position Compensation"]["value"].isBool());
}
