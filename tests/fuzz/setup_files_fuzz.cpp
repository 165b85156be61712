// Setup files and the settings file: the INI reader on any text, and a setup file through the
// Setup form. What the tool saves is a fixed point: saved, reopened and saved again, it gives
// the same bytes.
#include "fuzzsupport.h"
#include "setup/appinfo.h"
#include "setup/inifile.h"
#include "setup/settings.h"
#include "setup/setupfile.h"
#include "setup/setupform.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace kelvanta;
using namespace kelvanta::fuzz;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the file into a fresh Setup form and saves the form to `to` (a new file); the bytes
// saved, or nothing when the file was refused.
std::optional<QByteArray> reopenAndSave(const QString& from, const QString& to, Edition edition)
{
    Settings settings;
    prepareStartSettings(settings, edition);
    FixedPrompter prompter(Answer::Yes);
    SetupForm form(settings, prompter);
    const SetupLoad load = GetSetupSettings(form, from, QStringLiteral("Kelvan.ini"));
    if (!load.valid)
        return std::nullopt;
    QFile::remove(to);
    QString error;
    FUZZ_REQUIRE(SaveSetupSettings(form, to, &error), error.toUtf8());
    return bytesOf(to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    // The first byte chooses the edition; the rest is the file.
    const Edition edition = data[0] & 1 ? Edition::Rotary : Edition::Linear;
    const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    // The INI reader: whatever it reads, written out and read again, writes the same bytes.
    const IniDocument doc = IniDocument::fromBytes(file);
    const QByteArray written = doc.toBytes();
    FUZZ_REQUIRE(IniDocument::fromBytes(written).toBytes() == written, written);
    for (const char* section : {"General", "Setup", "IO Names", "Units"})
        for (const char* key : {"Reference", "KP", "Speed", "I1", "Distance Unit2"})
            FUZZ_REQUIRE(doc.value(QLatin1String(section), QLatin1String(key)).size() <= IniValueLength, file);

    // The setup file through the form.
    static QTemporaryDir dir;
    const QString opened = dir.filePath(QStringLiteral("fuzz.stp"));
    const QString first = dir.filePath(QStringLiteral("first.stp"));
    const QString second = dir.filePath(QStringLiteral("second.stp"));
    {
        QFile f(opened);
        FUZZ_REQUIRE(f.open(QIODevice::WriteOnly | QIODevice::Truncate), QByteArray("cannot write the input"));
        f.write(file);
    }
    const std::optional<QByteArray> saved = reopenAndSave(opened, first, edition);
    if (!saved)
        return 0;
    const std::optional<QByteArray> again = reopenAndSave(first, second, edition);
    FUZZ_REQUIRE(again.has_value(), *saved);
    FUZZ_REQUIRE(*again == *saved, *saved + "\n--- became ---\n" + *again);
    return 0;
}
