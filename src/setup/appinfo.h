#pragma once
// Who the running tool is: its edition's title, version text and settings file, and the
// screen class the windows lay themselves out by.

#include "setup/edition.h"

#include <QString>

namespace kelvanta {

struct ProgramVersion {
    int major = 2;
    int minor = 1;
    int revision = 0;
};

// "5.12" for 0.5.12, "2.1.3" for 2.1.3, "2.1" for 2.1.0.
QString versionNumberText(const ProgramVersion& v);

struct AppInfo {
    QString AppTitle;     // "Kelvanta 2.1"
    QString VersionText;  // "L.2.1"
    QString settingsFileName;  // "Kelvan.ini" or "KelvanR.ini"
    QString caption;      // the main window's caption (developer builds are marked)
};

AppInfo makeAppInfo(const BuildOptions& options, const ProgramVersion& version = {});

// The running tool's identity, set once at start.
AppInfo& appInfo();

// 1 narrower than 12000 twips, 2 exactly 12000, 3 wider. Logical pixels are converted at the
// screen's logical dots per inch (1440 twips per inch); an unreadable width counts as class 1.
int screenSizeClass(double logicalWidthPixels, double logicalDpi);
int& ScreenSizeClass();

// A folder path that always ends in exactly one '/'.
QString withTrailingSeparator(const QString& folder);

// The settings file lives in the user's configuration folder (configFolder): when it is not
// there yet and a copy lies next to the program (programFolder), that copy seeds it. Returns
// the full path; the folder is created when missing.
QString prepareIniFile(const QString& configFolder, const QString& programFolder, const QString& fileName);

struct Settings;
// The settings the tool starts with before any are read: the edition, the 1 in. bore and the
// first unit of each list.
void prepareStartSettings(Settings& s, Edition edition);

// The running tool's settings file and the folder that also receives "Def13.stp".
QString& IniFileName();
QString& SettingsFolder();

}  // namespace kelvanta
