#include "program/sourceloader.h"

#include "link/encodings.h"
#include "link/prompter.h"
#include "program/programdocument.h"
#include "setup/settings.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kelvanta {

namespace {

// A value that cannot be read; the user decides whether the line is dropped.
struct LoadError : std::runtime_error {
    explicit LoadError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// A 100-row program produces at most six lines a row, and the final "EN".
constexpr int MinRowMapSize = ProgramDocument::LastRow * 6 + 2;

bool is(const QString& s, const char* code) { return s == QLatin1String(code); }
bool isBitCode(const QString& c) { return is(c, "8") || is(c, "A") || is(c, "C"); }

double D(const QString& text) { return GetDec(text); }

// A decimal number as text ("0080" -> 80); a text that is no number cannot be read.
double decimalValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw LoadError(QStringLiteral("Type mismatch"));
    return v;
}

// A field that holds a small choice as decimal digits (a source number, a direction): digits
// only, for a number up to 9999. A sign, a fraction or an exponent would be written back in a
// form that reads differently, so such a line is a bad line from the start.
double choiceDigits(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    const qlonglong value = ok ? t.toLongLong(&ok) : 0;
    if (!ok || value > 9999)
        throw LoadError(QStringLiteral("Type mismatch"));
    return double(value);
}

QString beforeBackslash(const QString& arg)
{
    const auto p = arg.indexOf(QLatin1Char('\\'));
    return p < 0 ? arg : arg.left(p);
}

QString afterBackslash(const QString& arg)
{
    const auto p = arg.indexOf(QLatin1Char('\\'));
    return p < 0 ? QString() : arg.mid(p + 1);
}

class Loader {
public:
    Loader(ProgramDocument& doc, Settings& settings, Prompter& prompter)
        : m_doc(doc), m_settings(settings), m_prompter(prompter)
    {
    }

    LoadResult run(const QString& text)
    {
        LoadResult result;
        if (text.isEmpty()) {
            m_prompter.message(QStringLiteral("The program contains no data."), Icon::Exclamation, Buttons::OK,
                               QStringLiteral("Open Program"));
            return result;
        }
        if (!firstPass(text))
            return result;

        m_doc.ClearProgram();
        m_doc.SelectRow(1);
        result.status = secondPass();
        result.rows = m_nextRow - 1;
        result.truncated = m_truncated;
        return result;
    }

private:
    // Splits the text into lines and numbers them for the jumps. Only the program's last line,
    // the bare "EN", ends it: "EN0000" (end program) and "EN0054" (return) rows are read
    // like any other row, so a file we saved reopens with every row.
    bool firstPass(const QString& text)
    {
        // A line ends with a carriage return, a line feed, or the two together: the
        // controller's own lines, files rewritten by editors on any system.
        QStringList complete;
        qsizetype pos = 0;
        while (true) {
            qsizetype end = pos;
            while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
                ++end;
            if (end >= text.size())
                break;
            complete << text.mid(pos, end - pos);
            pos = end + 1;
            if (text.at(end) == QLatin1Char('\r') && pos < text.size() && text.at(pos) == QLatin1Char('\n'))
                ++pos;
        }

        qsizetype end = complete.indexOf(QStringLiteral("EN"));
        if (end < 0) {
            // A text whose last "EN" line carries an argument ends there, as it always did.
            for (qsizetype i = complete.size() - 1; i >= 0 && end < 0; --i)
                if (complete.at(i).startsWith(QLatin1String("EN")))
                    end = i;
        }
        if (end < 0) {
            if (text.trimmed() == QLatin1String("Prg running")) {
                m_prompter.message(QStringLiteral("The controller is busy executing a program. You need to stop "
                                                  "the program in order to upload a program."),
                                   Icon::Exclamation);
                return false;
            }
            // A listing cut short would pass for a shorter program: it is refused like a file
            // without its end.
            m_prompter.message(
                QStringLiteral("The program doesn't have the END OF PROGRAM command. If you uploaded this "
                               "program from the controller, an error might have occurred during "
                               "transmission. If you are opening this program from a file, the file might be "
                               "corrupted"),
                Icon::Exclamation, Buttons::OK, QStringLiteral("Incomplete program"));
            return false;
        }
        m_lines = complete.mid(0, end);

        // RowMap(n): the row that controller line n belongs to. Lines that produce no row of
        // their own (speed, times, outputs, auto start, empty lines) are not counted.
        m_rowMap.assign(std::max<qsizetype>(MinRowMapSize, m_lines.size() + 2), 0);
        int skipped = 0;
        for (qsizetype n = 0; n < m_lines.size(); ++n) {
            m_rowMap[n] = int(n) - skipped + 1;
            const QString code = m_lines.at(n).left(2);
            if (m_lines.at(n).isEmpty() || is(code, "SP") || is(code, "TA") || is(code, "TD") || is(code, "AD") ||
                is(code, "AU"))
                ++skipped;
        }
        // A jump to the final "EN" names the row after the last one.
        m_rowMap[m_lines.size()] = int(m_lines.size()) - skipped + 1;
        return true;
    }

    int rowOfLine(double line) const
    {
        if (!(line >= 0) || line >= double(m_rowMap.size()))
            throw LoadError(QStringLiteral("Subscript out of range"));
        return m_rowMap[static_cast<size_t>(line)];
    }

    double distance(const QString& counts) const { return m_settings.countsToBaseDistance(D(counts)); }
    double speed(const QString& counts) const { return m_settings.countsToBaseSpeed(D(counts)); }
    static LineValue variableForm(const QString& arg) { return LineValue(arg + QStringLiteral("h")); }

    LoadResult::Status secondPass()
    {
        for (m_index = 0; m_index < m_lines.size(); ++m_index) {
            const QString line = m_lines.at(m_index);
            bool makesRow = false;
            try {
                makesRow = readLine(line);
            } catch (const std::exception& e) {
                if (m_prompter.message(QStringLiteral("Unexpected error loading source code function. Do you want "
                                                      "to continue?"),
                                       Icon::Exclamation, Buttons::YesNo, QString::fromStdString(e.what())) !=
                    Answer::Yes)
                    return LoadResult::Stopped;
                continue;  // the line gives no row
            }
            if (m_stop)
                return LoadResult::Stopped;
            if (!makesRow)
                continue;
            if (m_nextRow > ProgramDocument::LastRow) {
                // Rows past the last one would overwrite it: the rest is dropped, or the
                // reading stops, as the user chooses.
                const bool go_on =
                    m_prompter.message(QStringLiteral("Unexpected error loading source code function. Do you "
                                                      "want to continue?"),
                                       Icon::Exclamation, Buttons::YesNo,
                                       QStringLiteral("The program has more than 100 lines")) == Answer::Yes;
                if (!go_on)
                    return LoadResult::Stopped;
                m_truncated = true;
                return LoadResult::Loaded;
            }
            m_doc.SelectRow(m_nextRow);
            m_doc.UpdateCurLine(m_f);
            ++m_nextRow;
        }
        return LoadResult::Loaded;
    }

    // Reads one line into the field values; true when it makes a row.
    bool readLine(const QString& line)
    {
        const QString code = line.left(2);
        const QString arg = line.mid(2);
        ProgramLine& f = m_f;
        f.command = code;

        if (code.isEmpty())
            return false;
        if (is(code, "AU")) {
            m_settings.AutoExecute = 1;
            return false;
        }
        if (is(code, "SP")) {
            m_speed = arg.contains(QLatin1Char('\\')) ? variableForm(arg) : LineValue(speed(arg));
            return false;
        }
        if (is(code, "TA") || is(code, "TD")) {
            const LineValue v = arg.contains(QLatin1Char('\\')) ? variableForm(arg) : LineValue(D(arg));
            (is(code, "TA") ? m_accel : m_decel) = v;
            return false;
        }
        if (is(code, "FL") || is(code, "FP")) {
            readMove(arg);
        } else if (is(code, "HM")) {
            f.Setting = numberText(decimalValue(arg));
            const bool fast = m_speed.isNumber() ? m_speed.toDouble() > 12 : true;
            f.Speed = fast ? LineValue(12) : m_speed;
        } else if (is(code, "FS")) {
            f.Speed = m_speed;
            if (arg.size() == 4) {
                f.condition = QStringLiteral("0");
                f.Data = 0;
                f.Output = D(arg);
            } else {
                f.condition = arg.mid(3, 1);
                readConditionOutput(arg.mid(4), 8);
                f.Data = decimalValue(arg.mid(0, 1));
                f.LineNum = decimalValue(arg.mid(2, 1));
            }
        } else if (is(code, "WT") || is(code, "RP")) {
            f.Data = arg.contains(QLatin1Char('\\')) ? variableForm(arg) : LineValue(D(arg));
        } else if (is(code, "WI") || is(code, "SO") || is(code, "PI")) {
            if (is(code, "PI") && arg.isEmpty()) {
                f.condition = QStringLiteral("0");
                f.Output = 0;
            } else if (arg.size() == 4) {
                f.condition = QStringLiteral("0");
                f.Output = D(arg);
            } else {
                f.condition = arg.mid(3, 1);
                readConditionOutput(arg.mid(4), 8);
            }
        } else if (is(code, "GT")) {
            readGoto(arg);
        } else if (is(code, "FI")) {
            readBranch(arg);
        } else if (is(code, "RE") || is(code, "SL")) {
            f.Data = arg;
        } else if (is(code, "HT")) {
            f.command = QStringLiteral("OM");
            f.Data = D(arg);
            f.LineNum = 0;
            f.Speed = 0;
        } else if (is(code, "DP")) {
            f.Data = distance(arg);
        } else if (is(code, "PR")) {
            f.Data = roundHalfEven(distance(arg) * 100.0) / 100.0;
        } else if (is(code, "ST")) {
        } else if (is(code, "MG")) {
            readMessage(arg);
        } else if (is(code, "OM")) {
            readOperationMode(arg);
        } else if (is(code, "SC")) {
            f.Data = (arg.size() < 6 || arg.startsWith(QLatin1Char('\\'))) ? 0.0 : double(D(beforeBackslash(arg)));
            const auto p = arg.indexOf(QLatin1Char('\\'));
            f.VariableUsed = (p < 0 ? QString() : arg.mid(p)) + QStringLiteral("h");
        } else if (is(code, "SV")) {
            // The source is a number among 0, 2, 4, 6 and 80.
            const double data = arg.startsWith(QLatin1Char('\\')) ? 0.0 : choiceDigits(beforeBackslash(arg));
            f.Data = data;
            const auto p = arg.indexOf(QLatin1Char('\\'));
            f.VariableUsed = (p < 0 ? QString() : arg.mid(p)) + QStringLiteral("h");
            if (data == 80)
                f.VariableUsed = QStringLiteral("\\8") + f.VariableUsed.mid(2);  // the key's first digit becomes 8
        } else if (is(code, "SS")) {
            f.Data = beforeBackslash(arg);
        } else if (is(code, "NO")) {
            if (arg.isEmpty() || arg.startsWith(QLatin1Char('\\')))
                f.command = QStringLiteral("CO");
            else
                f.Data = beforeBackslash(arg);
        } else if (is(code, "CO")) {
        } else if (is(code, "EN")) {
            // End program or return from a call: a row of its own.
            f.Data = D(arg);
        } else {
            const QString text = QStringLiteral("Unrecognized command in program line #") +
                                 QString::number(m_nextRow) + QStringLiteral("\r\rDo you want to continue?");
            if (m_prompter.message(text, Icon::Critical, Buttons::YesNo, QStringLiteral("Unrecognized command")) !=
                Answer::Yes) {
                m_prompter.status(QStringLiteral("Loading of program has been terminated"), StatusKind::Exclamation);
                m_stop = true;
                return false;
            }
        }
        return true;
    }

    // The input or output after the condition code: a bit text for "8", "A", "C", a number
    // for "0", "1"; any other code makes the row invalid.
    void readConditionOutput(const QString& digits, int bits)
    {
        const QString& c = m_f.condition;
        if (isBitCode(c))
            m_f.Output = bits == 8 ? Get8Binary(D(digits)) : Get4Binary(D(digits));
        else if (is(c, "0") || is(c, "1"))
            m_f.Output = D(digits);
        else
            m_f.command = QStringLiteral("??");
    }

    struct OutputPart {
        LineValue distance;
        QString condition;
        LineValue output;
        bool valid = true;
    };

    // One "AD" line: distance, "\", then the output code: condition, variable flag ("8" when
    // the distance names a variable), "0", the output digit.
    OutputPart readOutput(const QString& a) const
    {
        OutputPart o;
        const QString code = a.right(4);
        const bool variable = code.size() == 4 && code.at(1) == QLatin1Char('8');
        o.distance = variable ? LineValue(QStringLiteral("\\") + a.left(4) + QStringLiteral("h"))
                              : LineValue(distance(beforeBackslash(a)));
        o.condition = code.left(1);
        const QString last = a.right(1);
        if (isBitCode(o.condition))
            o.output = Get4Binary(D(last));
        else if (is(o.condition, "0") || is(o.condition, "1"))
            o.output = D(last);
        else
            o.valid = false;
        return o;
    }

    bool nextLineIsOutput() const
    {
        return m_index + 1 < m_lines.size() && m_lines.at(m_index + 1).startsWith(QLatin1String("AD"));
    }

    void readMove(const QString& arg)
    {
        ProgramLine& f = m_f;
        f.Data = arg.contains(QLatin1Char('\\')) ? variableForm(arg) : LineValue(distance(arg));
        f.Speed = m_speed;
        f.AccelTime = m_accel;
        f.Deceltime = m_decel;
        if (!nextLineIsOutput()) {
            f.Setting = QStringLiteral("0");
            f.Setting2 = 0;
            return;
        }
        const OutputPart first = readOutput(m_lines.at(++m_index).mid(2));
        f.AfterDist = first.distance;
        f.condition = first.condition;
        f.Output = first.output;
        f.Setting = QStringLiteral("1");
        bool valid = first.valid;
        if (nextLineIsOutput()) {
            const OutputPart second = readOutput(m_lines.at(++m_index).mid(2));
            f.AfterDist2 = second.distance;
            f.Condition2 = second.condition;
            f.Output2 = second.output;
            f.Setting2 = 1;
            valid = valid && second.valid;
        } else {
            f.Setting2 = 0;
        }
        if (!valid)
            f.command = QStringLiteral("??");
    }

    void readGoto(QString arg)
    {
        ProgramLine& f = m_f;
        if (arg.size() < 4)
            arg = get4digitshex(double(D(arg)));
        if (arg.size() == 4) {
            f.condition = QString();
            const QChar kind = arg.at(0);
            const double number = D(arg.right(3));
            f.Condition2 = kind == QLatin1Char('3') ? QStringLiteral("Call") : QStringLiteral("Goto");
            f.JumpProgram = kind == QLatin1Char('1') || kind == QLatin1Char('3');
            f.LineNum = f.JumpProgram ? number : double(rowOfLine(number));
            return;
        }
        // Jump on a comparison of two variables: key, word, "\", key.
        f.Setting = arg.mid(0, 4) + QStringLiteral("h");
        f.VariableUsed = arg.mid(9, 4) + QStringLiteral("h");
        QString bits = Get16Binary(D(arg.mid(4, 4)));
        const bool call = bits.at(2) == QLatin1Char('1');
        // The call marker's bits are not part of the row: the row reads as the editor wrote it.
        if (call)
            bits = QStringLiteral("000") + bits.mid(3);
        f.JumpProgram = call || bits.at(3) == QLatin1Char('1');
        f.Condition2 = call ? QStringLiteral("Call") : QStringLiteral("Goto");
        if (!f.JumpProgram) {
            const int row = rowOfLine(BinToDec(bits.right(8)));
            f.LineNum = row;
            bits = bits.left(8) + Get8Binary(row);
        } else {
            f.LineNum = BinToDec(bits.right(8));
        }
        f.condition = bits;
    }

    void readBranch(const QString& arg)
    {
        ProgramLine& f = m_f;
        auto p = arg.indexOf(QLatin1Char('\\'));
        if (p < 0 && arg.size() == 8)
            p = 8;
        if (arg.size() == 9) {
            f.condition = QStringLiteral("0");
            f.Output = D(arg.left(std::max<qsizetype>(p, 0)));
        } else {
            f.condition = arg.mid(3, 1);
            if (p < 0)
                f.command = QStringLiteral("??");
            else
                readConditionOutput(arg.mid(4), 8);
        }
        const QString target = p < 0 ? QString() : arg.mid(p + 1);
        const QChar kind = arg.isEmpty() ? QChar() : arg.at(0);
        if (kind == QLatin1Char('0')) {
            f.JumpProgram = false;
            f.LineNum = rowOfLine(arg.size() == 8 ? 0.0 : double(D(target)));
        } else {
            f.JumpProgram = true;
            f.LineNum = D(target);
            f.Condition2 = kind == QLatin1Char('3') ? QStringLiteral("Call") : QStringLiteral("Goto");
        }
    }

    void readMessage(const QString& arg)
    {
        ProgramLine& f = m_f;
        f.Data = beforeBackslash(arg);
        const QString after = afterBackslash(arg);
        if (!arg.contains(QLatin1Char('\\')) || after == QLatin1String("0")) {
            f.VariableUsed = QStringLiteral("-1");
            f.Setting = QStringLiteral("0");
            return;
        }
        const QString v = after.left(5) + QStringLiteral("h");
        // "A" in place of the key's first digit marks a plain number; keys themselves may hold
        // an "A" (800A), so only the first character tells.
        if (!v.startsWith(QLatin1Char('A'))) {
            f.VariableUsed = v;
            f.Setting = QStringLiteral("1");
        } else {
            f.VariableUsed = QStringLiteral("8") + v.mid(1);  // the marker "A" becomes the "8" it stands for
            f.Setting = QStringLiteral("0");
        }
    }

    void readOperationMode(const QString& arg)
    {
        ProgramLine& f = m_f;
        if (arg.isEmpty() || arg.size() == 4 || (arg.size() == 8 && arg.at(3) == QLatin1Char('0'))) {
            f.LineNum = 0;
            f.Speed = 0;
            f.Data = D(arg.right(4));
        } else if (arg.size() == 8) {
            f.LineNum = 1;
            f.Speed = 0;
            f.Data = D(arg.right(4));
        } else {
            f.LineNum = 1;
            f.Data = D(arg.mid(4, 4));
            f.Speed = choiceDigits(arg.right(4));  // the direction
        }
    }

    ProgramDocument& m_doc;
    Settings& m_settings;
    Prompter& m_prompter;

    QStringList m_lines;
    std::vector<int> m_rowMap;
    qsizetype m_index = 0;
    int m_nextRow = 1;
    bool m_stop = false;
    bool m_truncated = false;

    // Held from line to line: speed, acceleration and deceleration of the next move, and
    // every field a line does not set.
    LineValue m_speed = 12;
    LineValue m_accel = QString();
    LineValue m_decel = QString();
    ProgramLine m_f{.command = QString(), .Data = QString(), .Setting = QString(), .LineNum = 0,
                    .Speed = QString(), .AccelTime = QString(), .Deceltime = QString(), .condition = QString(),
                    .Output = QString(), .AfterDist = QString(), .Setting2 = 0, .Condition2 = QString(),
                    .Output2 = QString(), .AfterDist2 = QString(), .JumpProgram = false,
                    .VariableUsed = QString()};
};

}  // namespace

LoadResult LoadSourceCode(ProgramDocument& doc, const QString& text, ProgramOrigin /*origin*/, Settings& settings,
                          Prompter& prompter)
{
    // Files and listings are read alike: both must be whole. Reading them is not a user's
    // step to undo, so no state is kept for each row stored.
    doc.setHistoryPaused(true);
    struct Resume {
        ProgramDocument& doc;
        ~Resume() { doc.setHistoryPaused(false); }
    } resume{doc};
    return Loader(doc, settings, prompter).run(text);
}

}  // namespace kelvanta
