/*
 * Parses the preview input script line by line into ScriptEvents and writes events back as lines.
 * Each line has its comment cut and its whitespace collapsed. It is then matched against the four
 * event patterns in order, and the first match decides the kind. Reader checks the row and input
 * numbers; when one is out of range, it records a numbered error and the line is skipped. Lines
 * that fail are left out of the events, while the rest are kept. scriptLine writes events in the
 * same forms that parseInputScript reads.
 */
#include "preview/inputscript.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelvanta {

namespace {

// The highest row number a script may name.
constexpr int LastRow = 100;

// A number as the script writes it: digits with an optional point and sign.
const QString Number = QStringLiteral("([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))");
// Any run of non-space characters. Rows, inputs and answers are captured this way and checked
// afterwards, so a wrong value gets its own message instead of the general one.
const QString Whole = QStringLiteral("(\\S+)");

QRegularExpression pattern(const QString& p)
{
    return QRegularExpression(QStringLiteral("^") + p + QStringLiteral("$"),
                              QRegularExpression::CaseInsensitiveOption);
}

struct Reader {
    int line;
    QStringList* errors;

    // Always gives false, so a check can end with return fail(...).
    bool fail(const QString& why)
    {
        errors->append(QStringLiteral("Line %1: %2").arg(line).arg(why));
        return false;
    }
    bool row(const QString& text, int* row)
    {
        bool ok = false;
        *row = text.toInt(&ok);
        // toInt fails on text such as "7.0" or "x", and that gets the same message as a number out
        // of range.
        if (!ok || *row < 1 || *row > LastRow)
            return fail(QStringLiteral("the row must be a whole number from 1 to %1, not \"%2\".").arg(LastRow).arg(text));
        return true;
    }
    bool input(const QString& text, int* input)
    {
        bool ok = false;
        *input = text.toInt(&ok);
        if (!ok || *input < 1 || *input > 7)
            return fail(QStringLiteral("the input must be a number from 1 to 7, not \"%1\".").arg(text));
        return true;
    }
};

}  // namespace

ScriptParse parseInputScript(const QString& text)
{
    // The patterns are static and compiled on the first call only. In atRow, the single arg fills
    // both %1 places, which gives two Whole captures.
    static const QRegularExpression at =
        pattern(QStringLiteral("at\\s+%1\\s*(s|ms)\\s+(close|open)\\s+input\\s+%2").arg(Number, Whole));
    static const QRegularExpression atRow =
        pattern(QStringLiteral("when\\s+row\\s+%1\\s+is\\s+reached\\s+(close|open)\\s+input\\s+%1").arg(Whole));
    static const QRegularExpression answer =
        pattern(QStringLiteral("answer\\s+%1\\s+to\\s+the\\s+prompt\\s+of\\s+row\\s+%2").arg(Whole, Whole));
    static const QRegularExpression stop = pattern(QStringLiteral("stop\\s+when\\s+row\\s+%1\\s+is\\s+reached").arg(Whole));
    static const QRegularExpression number = pattern(Number);

    ScriptParse result;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const int hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        // simplified() turns tabs and runs of spaces into single spaces, so the patterns' \s+
        // match. A line that held only a comment becomes empty and is skipped.
        line = line.simplified();
        if (line.isEmpty())
            continue;
        // Line numbers count every line of the text from 1, blank and comment lines included, so
        // errors point at the line as written.
        Reader read {i + 1, &result.errors};
        ScriptEvent e;
        e.line = i + 1;
        QRegularExpressionMatch m;
        if ((m = at.match(line)).hasMatch()) {
            const double t = m.captured(1).toDouble();
            // The number pattern allows a sign, so "at -1 s close input 2" matches the pattern and
            // gets this message.
            if (t < 0) {
                read.fail(QStringLiteral("the time must not be negative."));
                continue;
            }
            e.kind = ScriptEvent::Kind::AtTime;
            // For example, "2.5 s" gives 2500 ms, "250 ms" gives 250, and "0.0015 s" rounds 1.5 up
            // to 2 ms.
            e.timeMs = qRound64(m.captured(2).compare(QLatin1String("ms"), Qt::CaseInsensitive) == 0 ? t : t * 1000.0);
            e.close = m.captured(3).compare(QLatin1String("close"), Qt::CaseInsensitive) == 0;
            if (!read.input(m.captured(4), &e.input))
                continue;
        } else if ((m = atRow.match(line)).hasMatch()) {
            e.kind = ScriptEvent::Kind::AtRow;
            e.close = m.captured(2).compare(QLatin1String("close"), Qt::CaseInsensitive) == 0;
            if (!read.row(m.captured(1), &e.row) || !read.input(m.captured(3), &e.input))
                continue;
        } else if ((m = answer.match(line)).hasMatch()) {
            e.kind = ScriptEvent::Kind::Answer;
            // The answer was captured as any word, so it is checked here; "2e3" and "abc" are both
            // refused.
            if (!number.match(m.captured(1)).hasMatch()) {
                read.fail(QStringLiteral("the answer must be a number, not \"%1\".").arg(m.captured(1)));
                continue;
            }
            e.answer = m.captured(1).toDouble();
            if (!read.row(m.captured(2), &e.row))
                continue;
        } else if ((m = stop.match(line)).hasMatch()) {
            e.kind = ScriptEvent::Kind::StopAtRow;
            if (!read.row(m.captured(1), &e.row))
                continue;
        } else {
            read.fail(QStringLiteral("\"%1\" is not an event. Write \"at 2.5 s close input 3\", \"when row 7 is "
                                     "reached open input 1\", \"answer 25 to the prompt of row 4\" or \"stop when "
                                     "row 9 is reached\".")
                          .arg(line));
            continue;
        }
        // Reached only when every check passed; each failing branch has continued past this point.
        result.script.events.append(e);
    }
    return result;
}

QString scriptLine(const ScriptEvent& e)
{
    const QString action = e.close ? QStringLiteral("close") : QStringLiteral("open");
    switch (e.kind) {
    case ScriptEvent::Kind::AtTime:
        // 2500 ms is written as "at 2.5 s"; 'g' with 12 digits drops trailing zeros.
        return QStringLiteral("at %1 s %2 input %3").arg(QString::number(double(e.timeMs) / 1000.0, 'g', 12), action).arg(e.input);
    case ScriptEvent::Kind::AtRow:
        return QStringLiteral("when row %1 is reached %2 input %3").arg(e.row).arg(action).arg(e.input);
    case ScriptEvent::Kind::Answer:
        return QStringLiteral("answer %1 to the prompt of row %2").arg(QString::number(e.answer, 'g', 12)).arg(e.row);
    case ScriptEvent::Kind::StopAtRow:
        return QStringLiteral("stop when row %1 is reached").arg(e.row);
    }
    return {};
}

QString inputScriptPath(const QString& programPath)
{
    const QFileInfo info(programPath);
    // completeBaseName drops only the last suffix, so "/a/PICK.v2.prg" gives
    // "/a/PICK.v2.preview.txt".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".preview.txt"));
}

}  // namespace kelvanta
