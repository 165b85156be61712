#include "program/sourcegenerator.h"

#include "link/encodings.h"
#include "link/prompter.h"
#include "program/sourceuptodate.h"
#include "setup/settings.h"

#include <QStringList>
#include <array>
#include <functional>
#include <stdexcept>

namespace kelvanta {

namespace {

// A value that cannot be written; the user decides whether the line is skipped.
struct SourceError : std::runtime_error {
    explicit SourceError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

const QString CR = QStringLiteral("\r");

bool is(const QString& s, const char* code) { return s == QLatin1String(code); }

bool isBitCode(const QString& condition)
{
    return is(condition, "8") || is(condition, "A") || is(condition, "C");
}

double number(const LineValue& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw SourceError(QStringLiteral("Type mismatch (\"%1\" is not a number)").arg(v.toText()));
    return d;
}

// A comment or message goes on one controller line: a line break inside it would split the
// line and move every later jump.
QString oneLine(const LineValue& v)
{
    QString text = v.toText();
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A whole number written in decimal ("RE0", "RE54", "RE-1").
QString decimal(const LineValue& v) { return numberText(number(v)); }

// The characters of a reference before its "h" marker: "\" and the key's digits ("\8005h" gives
// "\8005"; a key alone, "8005h", gives "8005"). A malformed reference with fewer digits keeps what it has, never the marker, so
// that reading the text back gives the same reference again.
// The reference without the "h" that marks its end. Only that one: an "h" inside a malformed
// key is part of it, so the key is written back as it was read.
QString referenceKey(const QString& reference)
{
    return reference.endsWith(QLatin1Char('h')) ? reference.chopped(1) : reference;
}

// V(x): a reference is written as its first five characters, "\" and the key's four digits
// (whatever stands before the "\" of a malformed one is not part of it).
QString variableValue(const LineValue& v)
{
    const QString& text = v.text();
    return referenceKey(text.mid(qMax<qsizetype>(0, text.indexOf(QLatin1Char('\\'))))).left(5);
}

// N(field): the bit text's value for the codes "8", "A", "C", else the field's number.
double conditionValue(const QString& condition, const LineValue& field)
{
    if (isBitCode(condition))
        return BinToDec(field.toText());
    return number(field);
}

class Generator {
public:
    Generator(const ProgramRows& lines, const Settings& settings, Prompter& prompter)
        : m_lines(lines), m_settings(settings), m_prompter(prompter)
    {
    }

    GeneratedSource run()
    {
        GeneratedSource result;
        result.LastRealRow = m_lastReal = lastRealRow(m_lines);
        for (m_row = 1; m_row < ProgramDocument::RowCount && !m_stopped; ++m_row)
            rowText(m_row);
        // Jumps name controller lines, so they are written once every other line is known:
        // a line the user let go when it could not be written moves the lines after it.
        while (!m_stopped && !resolveJumps()) {
        }
        if (m_stopped)
            return result;
        QStringList out;
        for (const auto& row : m_rows)
            for (const Pending& line : row)
                if (!line.dropped)
                    out << line.text;
        out << QStringLiteral("EN");
        result.text = out.join(CR) + CR;
        result.LineMap = m_map;
        result.completed = true;
        SourceUpToDate() = true;
        return result;
    }

private:
    // One controller line of a row; a jump's text is made once the line numbers are known.
    struct Pending {
        QString text;
        std::function<QString()> jump;
        bool dropped = false;
    };

    // Asks whether to go on after a line could not be written; false (and stopped) for No.
    bool goOnAfter(const std::exception& e)
    {
        const QString text = QStringLiteral("Unexpected error in while assembling the source code: ") +
                             QString::fromStdString(e.what()) + QStringLiteral("\r\rDo you want to continue?");
        if (m_prompter.message(text, Icon::Critical, Buttons::YesNo, QStringLiteral("Error")) == Answer::Yes)
            return true;
        m_stopped = true;
        return false;
    }

    // One controller line: built by f, which throws SourceError when a value cannot be
    // written. The user then chooses to skip the line or to stop.
    template <class F>
    void step(F f)
    {
        if (m_stopped)
            return;
        try {
            m_rows[m_row].append({f(), {}, false});
        } catch (const std::exception& e) {
            goOnAfter(e);
        }
    }

    // A jump line: written by resolveJumps.
    void jump(std::function<QString()> f) { m_rows[m_row].append({QString(), std::move(f), false}); }

    // LineMap from the lines each row really gives.
    void buildMap()
    {
        // Empty rows hold the rows after them on their lines. After the last row that writes
        // anything (a row whose every line was let go writes nothing) they write nothing, as
        // reading the text back gives no row for them there.
        int lastWriting = 0;
        for (int row = 0; row < ProgramDocument::RowCount; ++row)
            if (!is(m_lines[row].command, "CO"))
                for (const Pending& p : m_rows[row])
                    if (!p.dropped)
                        lastWriting = row;
        for (int row = lastWriting + 1; row < ProgramDocument::RowCount; ++row)
            if (is(m_lines[row].command, "CO"))
                for (Pending& p : m_rows[row])
                    p.dropped = true;

        int line = 0;
        for (int row = 0; row < ProgramDocument::RowCount; ++row) {
            m_map[row] = line;
            for (const Pending& p : m_rows[row])
                line += p.dropped ? 0 : 1;
        }
    }

    // Writes every jump. False when one had to be let go: the lines after it have moved, so
    // the jumps are written again.
    bool resolveJumps()
    {
        buildMap();
        for (auto& row : m_rows) {
            for (Pending& p : row) {
                if (!p.jump || p.dropped)
                    continue;
                try {
                    p.text = p.jump();
                } catch (const std::exception& e) {
                    if (goOnAfter(e))
                        p.dropped = true;
                    return false;
                }
            }
        }
        return true;
    }

    QString counts(const LineValue& v) const
    {
        return GetHex(GetInteger(m_settings.distanceToCounts(number(v))));
    }
    QString speedCounts(const LineValue& v) const
    {
        return GetHex(GetInteger(m_settings.speedToCounts(number(v))));
    }
    QString plain(const LineValue& v) const { return GetHex(number(v)); }
    QString eitherSpeed(const LineValue& v) const { return v.isReference() ? variableValue(v) : speedCounts(v); }
    QString eitherCounts(const LineValue& v) const { return v.isReference() ? variableValue(v) : counts(v); }
    QString eitherPlain(const LineValue& v) const { return v.isReference() ? variableValue(v) : plain(v); }

    // The first controller line of a row named by a jump.
    int mappedLine(double row) const
    {
        if (row < 0 || row >= ProgramDocument::RowCount || row != static_cast<int>(row))
            throw SourceError(QStringLiteral("Subscript out of range (row %1)").arg(numberText(row)));
        return m_map[static_cast<int>(row)];
    }
    QString lineTarget(const LineValue& row) const { return get4digitshex(static_cast<qint32>(mappedLine(number(row)))); }

    // "AD" + distance + "\" + condition, variable flag, "0" and the output as one hex digit.
    QString outputLine(const QString& condition, const LineValue& output, const LineValue& afterDist) const
    {
        const bool variable = afterDist.text().contains(QLatin1Char('h'));
        const QString distance = variable ? referenceKey(afterDist.text()).mid(1, 4) : counts(afterDist);
        const QString digit = isBitCode(condition) ? GetHex(BinToDec(output.toText())) : GetHex(number(output));
        return QStringLiteral("AD") + distance + QStringLiteral("\\") + condition +
               (variable ? QStringLiteral("8") : QStringLiteral("0")) + QStringLiteral("0") + digit;
    }

    QString gotoText(const ProgramLine& l) const
    {
        const bool call = is(l.Condition2, "Call");
        if (l.condition.size() == 16) {
            QString bits = l.condition;
            if (!l.JumpProgram) {
                // The target row is LineNum, which inserting and deleting rows keep up to date.
                const int line = mappedLine(number(l.LineNum));
                if (line > 255)
                    throw SourceError(QStringLiteral("the jump's target line %1 lies beyond line 255, the last "
                                                     "a comparison jump can name")
                                          .arg(line));
                bits = bits.left(8) + Get8Binary(line);
            }
            qint32 word = BinToDec(bits);
            if (l.JumpProgram && call) {
                // The call marker takes the three top bits (a "3" in the third place counts
                // 3 x 8192). Whatever stands there already, a reloaded call included, is
                // replaced, so the word never overflows.
                word = BinToDec(QStringLiteral("000") + bits.mid(3)) + 24576;
            }
            // The first key stands at fixed places: a malformed short one is filled to four digits.
            return QStringLiteral("GT") + referenceKey(l.Setting).left(4).leftJustified(4, QLatin1Char('0')) +
                   get4digitshex(word) + QStringLiteral("\\") +
                   referenceKey(l.VariableUsed).left(4);
        }
        if (!l.JumpProgram)
            return QStringLiteral("GT") + lineTarget(l.LineNum);
        QString target = get4digitshex(number(l.LineNum));
        target[0] = call ? QLatin1Char('3') : QLatin1Char('1');
        return QStringLiteral("GT") + target;
    }

    QString conditionArgument(const ProgramLine& l) const
    {
        return l.condition + get4digitshex(conditionValue(l.condition, l.Output));
    }

    QString promptVariable(const ProgramLine& l) const
    {
        if (l.VariableUsed == QLatin1String("-1"))
            return QStringLiteral("0");
        QString key = referenceKey(l.VariableUsed).left(4);
        bool ok = false;
        if (!(l.Setting.trimmed().toDouble(&ok) == 1.0 && ok) && !key.isEmpty())
            key[0] = QLatin1Char('A');
        return key;
    }

    void unknownCommand(int row)
    {
        const QString text = QStringLiteral("Unrecognized command in program line #") + QString::number(row) +
                             QStringLiteral("\r\rDo you want to continue?");
        if (m_prompter.message(text, Icon::Critical, Buttons::YesNo, QStringLiteral("Unrecognized command")) !=
            Answer::Yes) {
            m_prompter.status(QStringLiteral("Operation aborted"), StatusKind::Exclamation);
            m_stopped = true;
        }
    }

    void rowText(int row)
    {
        const ProgramLine l = m_lines[row];
        const QString& c = l.command;
        auto one = [&](auto f) { step(f); };  // one controller line

        if (is(c, "FL") || is(c, "FP")) {
            one([&] { return QStringLiteral("SP") + eitherSpeed(l.Speed); });
            one([&] { return QStringLiteral("TA") + eitherPlain(l.AccelTime); });
            one([&] { return QStringLiteral("TD") + eitherPlain(l.Deceltime); });
            one([&] { return c + eitherCounts(l.Data); });
            if (firstOutputOn(l))
                one([&] { return outputLine(l.condition, l.Output, l.AfterDist); });
            if (l.Setting2 == 1)
                one([&] { return outputLine(l.Condition2, l.Output2, l.AfterDist2); });
        } else if (is(c, "HM")) {
            one([&] { return QStringLiteral("SP") + speedCounts(l.Speed); });
            one([&] { return QStringLiteral("HM") + l.Setting; });
        } else if (is(c, "FS")) {
            one([&] { return QStringLiteral("SP") + eitherSpeed(l.Speed); });
            one([&] {
                return QStringLiteral("FS") + (number(l.Data) == 0 ? QStringLiteral("00") : QStringLiteral("10")) +
                       (number(l.LineNum) == 0 ? QStringLiteral("0") : QStringLiteral("1")) + conditionArgument(l);
            });
        } else if (is(c, "WT") || is(c, "RP")) {
            one([&] { return c + eitherPlain(l.Data); });
        } else if (is(c, "WI") || is(c, "PI")) {
            one([&] {
                if (isBitCode(l.condition) || is(l.condition, "1"))
                    return c + QStringLiteral("000") + conditionArgument(l);
                return c + get4digitshex(number(l.Output));
            });
        } else if (is(c, "SO")) {
            one([&] { return QStringLiteral("SO000") + conditionArgument(l); });
        } else if (is(c, "GT")) {
            jump([this, l] { return gotoText(l); });
        } else if (is(c, "FI")) {
            jump([this, l] {
                const bool call = is(l.Condition2, "Call");
                const QString kind = !l.JumpProgram ? QStringLiteral("000")
                                     : call         ? QStringLiteral("300")
                                                    : QStringLiteral("100");
                const QString target = l.JumpProgram ? get4digitshex(number(l.LineNum)) : lineTarget(l.LineNum);
                return QStringLiteral("FI") + kind + conditionArgument(l) + QStringLiteral("\\") + target;
            });
        } else if (is(c, "RE")) {
            one([&] { return QStringLiteral("RE") + decimal(l.Data); });
        } else if (is(c, "HT")) {
            one([&] { return QStringLiteral("HT") + plain(l.Data); });
        } else if (is(c, "DP") || is(c, "PR")) {
            one([&] { return c + counts(l.Data); });
        } else if (is(c, "ST") || is(c, "AU")) {
            one([&] { return c; });
        } else if (is(c, "MG")) {
            one([&] { return QStringLiteral("MG") + oneLine(l.Data) + QStringLiteral("\\") + promptVariable(l); });
        } else if (is(c, "OM")) {
            one([&] {
                const QString mode = decimal(l.LineNum);
                QString text = QStringLiteral("OM000") + mode + get4digitshex(number(l.Data));
                if (number(l.LineNum) != 0)
                    text += QStringLiteral("\\000") + decimal(l.Speed);
                return text;
            });
        } else if (is(c, "SC")) {
            one([&] { return QStringLiteral("SC") + get8digitshex(number(l.Data)) + referenceKey(l.VariableUsed).left(5); });
        } else if (is(c, "SV")) {
            one([&] {
                if (number(l.Data) == 80)
                    return QStringLiteral("SV0080") + referenceKey(l.VariableUsed).left(5);
                return QStringLiteral("SV000") + decimal(l.Data) + QStringLiteral("\\9") + referenceKey(l.VariableUsed).mid(2, 3);
            });
        } else if (is(c, "SS")) {
            one([&] { return QStringLiteral("SS") + l.Data.toText() + QStringLiteral("\\1111"); });
        } else if (is(c, "NO")) {
            one([&] { return QStringLiteral("NO") + oneLine(l.Data) + QStringLiteral("\\0"); });
        } else if (is(c, "CO")) {
            if (row < m_lastReal)
                one([&] { return QStringLiteral("NO\\0"); });
        } else if (is(c, "EN")) {
            one([&] { return QStringLiteral("EN") + get4digitshex(number(l.Data)); });
        } else if (is(c, "SL")) {
            one([&] { return QStringLiteral("SL") + l.Data.toText(); });
        } else if (!c.isEmpty()) {
            unknownCommand(row);
        }
    }

    const ProgramRows& m_lines;
    const Settings& m_settings;
    Prompter& m_prompter;
    LineMapTable m_map{};
    int m_lastReal = 0;
    int m_row = 0;
    std::array<QList<Pending>, ProgramDocument::RowCount> m_rows;
    bool m_stopped = false;
};

}  // namespace

bool firstOutputOn(const ProgramLine& line)
{
    bool ok = false;
    const double v = line.Setting.trimmed().toDouble(&ok);
    return ok && v == 1.0;
}

GeneratedSource GetSourceCode(const ProgramRows& lines, const Settings& settings, Prompter& prompter)
{
    return Generator(lines, settings, prompter).run();
}

GeneratedSource GetSourceCode(const ProgramDocument& doc, const Settings& settings, Prompter& prompter)
{
    return GetSourceCode(doc.Lines, settings, prompter);
}

QStringList controllerLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\r'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace kelvanta
