/*
 * Keeps an INI file as its list of text lines, so that an edit touches only the line concerned.
 * load reads the bytes with readWholeFile, and fromBytes decodes them and splits them into lines.
 * value and setValue find a section header with findSection and then a key within it with findKey.
 * save joins the lines with CR LF and writes them with writeWholeFile. ReadIniValue and
 * WriteIniValue each wrap one load with one lookup, or one change and save.
 */
#include "setup/inifile.h"
#include "link/atomicfile.h"

#include <QFile>
#include <QStringDecoder>

namespace kelvanta {

namespace {

// A header line "[name]" gives the name; anything else nothing.
bool sectionName(const QString& line, QString& name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // The name ends at the first ']' and anything after it is ignored, so "[ Main ] x" gives
    // "Main".
    const auto close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    name = t.mid(1, close - 1).trimmed();
    return true;
}

// A key line "key=value" gives the key; comments and other lines nothing.
bool keyName(const QString& line, QString& key)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    const auto eq = t.indexOf(QLatin1Char('='));
    // A line with no '=', or with '=' first as in "=x", has no key.
    if (eq <= 0)
        return false;
    key = t.left(eq).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Text of a value as it can stand on one line.
QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QString decode(const QByteArray& bytes)
{
    // Files written by this tool are UTF-8; older ones may hold Latin-1 text.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // A single invalid UTF-8 sequence makes the whole file read as Latin-1, one character per
    // byte.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

}  // namespace

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Empty text gives zero lines rather than one empty line.
    if (text.isEmpty())
        return doc;
    // CR LF is changed first so that it becomes one break; a lone CR is handled after it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.m_lines = text.split(QLatin1Char('\n'));
    // A final line break would leave an empty last element. "a\r\nb\r\n" gives ["a","b"], which
    // toBytes writes back unchanged.
    if (text.endsWith(QLatin1Char('\n')))
        doc.m_lines.removeLast();
    return doc;
}

bool IniDocument::load(const QString& path, QString* error)
{
    // The list is cleared first, so a missing file leaves an empty document.
    m_lines.clear();
    if (!QFile::exists(path))
        return true;
    const auto bytes = readWholeFile(path, MaxIniFileSize, QStringLiteral("a setup or settings file"), error);
    if (!bytes)
        return false;
    *this = fromBytes(*bytes);
    return true;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray out;
    for (const QString& line : m_lines) {
        out += line.toUtf8();
        // Every line, including the last, gets CR LF.
        out += "\r\n";
    }
    return out;
}

bool IniDocument::save(const QString& path, QString* error) const
{
    return writeWholeFile(path, toBytes(), error);
}

int IniDocument::findSection(const QString& section) const
{
    QString name;
    // The first matching header wins, so a later section with the same name is never searched.
    for (int i = 0; i < m_lines.size(); ++i)
        if (sectionName(m_lines[i], name) && sameName(name, section))
            return i;
    return -1;
}

int IniDocument::findKey(int header, const QString& key) const
{
    QString name;
    for (int i = header + 1; i < m_lines.size(); ++i) {
        // The search stops at the next header, so keys belong only to the section they stand
        // under.
        if (sectionName(m_lines[i], name))
            break;
        if (keyName(m_lines[i], name) && sameName(name, key))
            return i;
    }
    return -1;
}

bool IniDocument::contains(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniDocument::value(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    if (header < 0)
        return {};
    const int at = findKey(header, key);
    if (at < 0)
        return {};
    const QString& line = m_lines[at];
    // The value starts after the first '=', so "path = a=b" reads "a=b".
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // A value in matching quotes reads without them, as profile files always did.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    // The cut is applied after the quotes are removed.
    return v.left(IniValueLength);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + QLatin1Char('=') + oneLine(value);
    int header = findSection(section);
    if (header < 0) {
        // A missing section is appended at the end of the file, together with its key.
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    if (const int at = findKey(header, key); at >= 0) {
        // The key keeps the spelling it has in the file.
        QString existing;
        keyName(m_lines[at], existing);
        m_lines[at] = existing + QLatin1Char('=') + oneLine(value);
        return;
    }
    // After the section's last line that is not blank.
    int last = header;
    QString name;
    // For example, with a header at 4, keys at 5 and 6, a blank line at 7 and the next header at
    // 8, last becomes 6 and the key goes in at 7, so the blank line stays before the next section.
    for (int i = header + 1; i < m_lines.size() && !sectionName(m_lines[i], name); ++i)
        if (!m_lines[i].trimmed().isEmpty())
            last = i;
    m_lines.insert(last + 1, line);
}

QString ReadIniValue(const QString& section, const QString& key, const QString& path)
{
    IniDocument doc;
    // A file that cannot be read gives an empty document, so it reads the same as a missing one.
    doc.load(path);
    return doc.value(section, key);
}

bool WriteIniValue(const QString& section, const QString& key, const QString& value, const QString& path,
                   QString* error)
{
    IniDocument doc;
    // When the existing file cannot be read, nothing is written, so the file is not replaced by a
    // document holding only this key.
    if (!doc.load(path, error))
        return false;
    doc.setValue(section, key, value);
    return doc.save(path, error);
}

}  // namespace kelvanta
