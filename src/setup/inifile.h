#pragma once
// Setup files and the default configuration are INI-syntax text files. This reader and writer
// keep to the profile-file rules the files were always written with: sections and keys match
// without regard to case, a value reads cut to 254 characters, writing a key replaces its
// line in place or adds it at the end of its section, a missing section is added at the end
// of the file, and every other line keeps its text and its place. Lines end in CR LF.
//
// QSettings is not used: it encodes keys with blanks, reorders keys and matches by case.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvanta {

// The longest value a read gives.
constexpr int IniValueLength = 254;
// The largest file read: a setup file or the settings file holds a few kilobytes; anything
// near this is no such file, and is refused before it is read.
constexpr qint64 MaxIniFileSize = 1024 * 1024;

class IniDocument {
public:
    IniDocument() = default;
    static IniDocument fromBytes(const QByteArray& bytes);

    // Reads the file. A missing file gives an empty document and true; a file that exists
    // but cannot be read, is not a regular file or is larger than MaxIniFileSize gives false
    // and the reason.
    bool load(const QString& path, QString* error = nullptr);
    // Writes the whole document atomically: the old file stays whole when anything fails.
    bool save(const QString& path, QString* error = nullptr) const;

    // The value, cut to 254 characters; empty when the section or key is missing.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    QByteArray toBytes() const;
    const QStringList& lines() const { return m_lines; }

private:
    // Index of the section's header line, -1 when missing.
    int findSection(const QString& section) const;
    // Index of the key's line inside the section starting at `header`, -1 when missing.
    int findKey(int header, const QString& key) const;
    QStringList m_lines;
};

// One value of a file; "" when the file, section or key is missing.
QString ReadIniValue(const QString& section, const QString& key, const QString& path);
// Writes one value into a file (created when missing). False and the reason when the file
// cannot be read or written; the old file is then left as it was.
bool WriteIniValue(const QString& section, const QString& key, const QString& value, const QString& path,
                   QString* error = nullptr);

}  // namespace kelvanta
