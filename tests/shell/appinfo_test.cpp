/*
 * Checks the identity that makeAppInfo derives from build options and a version: title, version
 * text, settings file name and caption. It also checks the screen-size class computed from a
 * logical width and dpi, and that folder paths end in one separator. Finally it checks that the
 * settings file lives in the config folder and is copied from a file beside the program only while
 * the user has none.
 */
#include "setup/appinfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/qt_printers.h"

using namespace kelvanta;

TEST(AppInfo, TitlesAndVersionTextsByEdition)
{
    struct Case {
        BuildOptions options;
        ProgramVersion version;
        const char* title;
        const char* versionText;
        const char* ini;
    };
    // The cases trace the naming rules: a zero build number is left out of the title and the
    // version text, and the tester option changes only the title. The Rotary edition changes the
    // letter prefix and the INI name. A zero major version shows as Beta followed by minor and
    // build, while the version text keeps the 0.
    const Case cases[] = {
        {{}, {2, 1, 0}, "Kelvanta 2.1", "L.2.1", "Kelvan.ini"},
        {{}, {2, 1, 3}, "Kelvanta 2.1.3", "L.2.1.3", "Kelvan.ini"},
        {{.tester = true}, {2, 1, 0}, "Kelvanta Tester 2.1", "L.2.1", "Kelvan.ini"},
        {{.edition = Edition::Rotary}, {2, 1, 0}, "Kelvanta Rotary 2.1", "R.2.1", "KelvanR.ini"},
        {{.edition = Edition::Rotary}, {0, 5, 12}, "Kelvanta Rotary Beta 5.12", "R.0.5.12", "KelvanR.ini"},
    };
    for (const Case& c : cases) {
        const AppInfo info = makeAppInfo(c.options, c.version);
        EXPECT_EQ(info.AppTitle, QString::fromLatin1(c.title));
        EXPECT_EQ(info.VersionText, QString::fromLatin1(c.versionText));
        EXPECT_EQ(info.settingsFileName, QString::fromLatin1(c.ini));
        EXPECT_EQ(info.caption, info.AppTitle);
    }
    // Without a version argument the title reads 2.1, and only the developer option makes the
    // caption differ from the title.
    EXPECT_EQ(makeAppInfo({.developer = true}).caption, QStringLiteral("*** DEVELOPING *** Kelvanta 2.1"));
}

TEST(AppInfo, ScreenSizeClassFromLogicalWidth)
{
    // The class follows width × 1440 / dpi: 640 at 96 dpi is 9600 twips, 800 gives exactly 12000,
    // already class 2, and 1366 gives 20490, class 3.
    EXPECT_EQ(screenSizeClass(640, 96), 1);   // 9600 twips
    EXPECT_EQ(screenSizeClass(800, 96), 2);   // exactly 12000 twips
    EXPECT_EQ(screenSizeClass(1366, 96), 3);
    EXPECT_EQ(screenSizeClass(1280, 192), 1);  // a HiDPI screen reporting a doubled logical dpi
    // A zero width or a zero dpi gives class 1.
    EXPECT_EQ(screenSizeClass(0, 96), 1);      // unreadable width
    EXPECT_EQ(screenSizeClass(1920, 0), 1);
}

TEST(AppInfo, FolderEndsInOneSeparator)
{
    // A lone root stays "/" and an existing trailing separator is not doubled.
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/home/u/.config/Kelvanta")), QStringLiteral("/home/u/.config/Kelvanta/"));
    EXPECT_EQ(withTrailingSeparator(QStringLiteral("/opt/kelvanta/")), QStringLiteral("/opt/kelvanta/"));
}

TEST(AppInfo, SettingsFileIsSeededOnceFromTheProgramFolder)
{
    QTemporaryDir program, config;
    // The config subfolder does not exist yet; prepareIniFile must create it even when there is
    // nothing to copy.
    const QString cfg = config.filePath(QStringLiteral("Kelvanta"));
    // Without a copy next to the program: the path is given, nothing is created.
    QString path = prepareIniFile(cfg, program.path(), QStringLiteral("Kelvan.ini"));
    EXPECT_EQ(path, cfg + QStringLiteral("/Kelvan.ini"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(cfg).exists());

    // Once a seed exists beside the program, the next call copies it byte for byte into the config
    // folder.
    QFile seed(program.filePath(QStringLiteral("Kelvan.ini")));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[General]\nReference=seed\n");
    seed.close();
    path = prepareIniFile(cfg, program.path(), QStringLiteral("Kelvan.ini"));
    QFile copied(path);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("[General]\nReference=seed\n"));
    copied.close();

    // The user's own file is never replaced by the copy beside the program again.
    ASSERT_TRUE(copied.open(QIODevice::WriteOnly));
    copied.write("mine");
    copied.close();
    prepareIniFile(cfg, program.path(), QStringLiteral("Kelvan.ini"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("mine"));
}
