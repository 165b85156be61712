/*
 * Builds the running tool's title, version text and settings file name from its edition, build
 * flags and version, sorts the screen by width, and prepares the settings file and start settings.
 * makeAppInfo builds its number text with versionNumberText, and appInfo keeps one AppInfo built
 * from default options. ScreenSizeClass, IniFileName and SettingsFolder return function-local
 * statics by reference, so each holds whatever a caller last stored in it. prepareIniFile relies
 * on withTrailingSeparator so that the folder and the file name join with one '/'.
 */
#include "setup/appinfo.h"

#include "link/prompter.h"
#include "setup/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace kelvanta {

QString versionNumberText(const ProgramVersion& v)
{
    // With major 0 the major number is dropped and the revision is always shown, so 0.5.0 gives
    // "5.0".
    if (v.major == 0)
        return QStringLiteral("%1.%2").arg(v.minor).arg(v.revision);
    if (v.revision != 0)
        return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
    return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
}

AppInfo makeAppInfo(const BuildOptions& options, const ProgramVersion& version)
{
    AppInfo info;
    const QString number = versionNumberText(version);
    if (options.edition == Edition::Rotary) {
        info.settingsFileName = QStringLiteral("KelvanR.ini");
        // A rotary version with major 0 is a beta: 0.5.12 gives "Kelvanta Rotary Beta 5.12" and
        // "R.0.5.12". The linear branch makes no such split.
        if (version.major != 0) {
            info.AppTitle = QStringLiteral("Kelvanta Rotary ") + number;
            info.VersionText = QStringLiteral("R.") + number;
        } else {
            info.AppTitle = QStringLiteral("Kelvanta Rotary Beta ") + number;
            info.VersionText = QStringLiteral("R.0.") + number;
        }
    } else {
        info.settingsFileName = QStringLiteral("Kelvan.ini");
        info.AppTitle = (options.tester ? QStringLiteral("Kelvanta Tester ") : QStringLiteral("Kelvanta ")) + number;
        info.VersionText = QStringLiteral("L.") + number;
    }
    info.caption = options.developer ? QStringLiteral("*** DEVELOPING *** ") + info.AppTitle : info.AppTitle;
    return info;
}

AppInfo& appInfo()
{
    // Built once, on first call, from default options and version (linear, not tester), so it
    // gives "Kelvanta 2.1". The reference lets the caller replace it.
    static AppInfo info = makeAppInfo(BuildOptions{});
    return info;
}

int screenSizeClass(double logicalWidthPixels, double logicalDpi)
{
    // The negated tests also catch NaN. An infinite dpi yields 0 twips and so class 1.
    if (!(logicalWidthPixels > 0) || !(logicalDpi > 0) || !std::isfinite(logicalWidthPixels))
        return 1;
    // For example, 1920 px at 96 dpi is 28800 twips, class 3, and 800 px at 96 dpi is exactly
    // 12000, class 2.
    const double twips = std::round(logicalWidthPixels * 1440.0 / logicalDpi);
    if (twips < 12000)
        return 1;
    return twips == 12000 ? 2 : 3;
}

int& ScreenSizeClass()
{
    static int value = 1;
    return value;
}

QString withTrailingSeparator(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    // "C:\cfg\\" becomes "C:/cfg" before the single '/' is added, while "/" alone is kept.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

QString prepareIniFile(const QString& configFolder, const QString& programFolder, const QString& fileName)
{
    const QString folder = withTrailingSeparator(configFolder);
    QDir().mkpath(folder);
    const QString target = folder + fileName;
    // The seed is copied only when no file is there, so an existing user file is never
    // overwritten.
    if (!QFileInfo::exists(target)) {
        const QString seed = withTrailingSeparator(programFolder) + fileName;
        if (QFileInfo(seed).isFile())
            QFile::copy(seed, target);
    }
    return target;
}

void prepareStartSettings(Settings& s, Edition edition)
{
    s.edition = edition;
    s.BoreIndex = 0;
    ScriptedPrompter quiet;
    // With BoreIndex 0 the bore-99 message is never reached, so no file name is needed.
    Bore_Select(s, quiet, QString());
    // The speed is chosen before the distance, because choosing the distance entry may replace the
    // speed with its linked entry.
    s.chooseSpeedUnit(0);
    s.chooseDistanceUnit(0);
    s.chooseTimeUnit(0);
}

QString& IniFileName()
{
    static QString value;
    return value;
}

QString& SettingsFolder()
{
    static QString value;
    return value;
}

}  // namespace kelvanta
