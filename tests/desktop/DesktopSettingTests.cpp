/*
 * Checks how installDesktopWallpaper hands a finished wallpaper to the desktop's setting. One test
 * runs it against GIO's real GSettings, pinned to a keyfile backend inside a scratch folder. It
 * reads the GNOME background keys and the properties listing back. The other tests use the
 * in-memory RecordingBackground. They show that a refused setting leaves the earlier install and
 * keys as they were, and that GNOME, Plasma and other desktops each get their own form of one
 * install. The Plasma script's quoting is checked last.
 */
#include "DesktopTestSupport.h"
#include "desktop/DesktopInstall.h"
#include "support/TestImageFiles.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

// Builds an environment holding only XDG_CURRENT_DESKTOP, so runningDesktop sees nothing of the
// test host's own variables; only the family of its answer is kept.
DesktopFamily familyOf(const char* currentDesktop)
{
    return runningDesktop(
        FixedEnvironment(std::map<std::string, std::string, std::less<>> { { "XDG_CURRENT_DESKTOP", currentDesktop } }))
        .family;
}

// g_settings_get_string gives the caller ownership of the string, so it is copied into a
// std::string and then freed.
std::string gsettingsString(GSettings* settings, const char* key)
{
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value;
    g_free(value);
    return text;
}

TEST(DesktopSetting, LightAndDarkKeysReadBackThroughGSettings)
{
    const test::ScratchFolder scratch;
    // Only a keyfile under the scratch folder is ever written, never the user's settings.
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    // XDG_CONFIG_HOME decides where the keyfile backend keeps its file, which is why the later
    // check reads config/glib-2.0/settings/keyfile under the scratch folder.
    setenv("XDG_CONFIG_HOME", (scratch.path / "config").c_str(), 1);
    // The default backend is asked for only after both variables are set. The type name check
    // stops the test before any write if GIO picked another backend. The reference returned here
    // is dropped at once.
    GSettingsBackend* backend = g_settings_backend_get_default();
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(backend), "GKeyfileSettingsBackend");
    g_object_unref(backend);

    // Image 0 has grey level 25 and image 1 has level 230. AppearancePair {1, 0} makes image 1 the
    // light picture and image 0 the dark one. Files are numbered by index plus one, so picture-uri
    // names 2.png and picture-uri-dark names 1.png.
    const WallpaperSource source { "Pair", { 2, AppearancePair { 1, 0 } }, test::flatImages({ 25, 230 }) };
    // This background writes through the real GSettings, unlike the RecordingBackground used in
    // the other tests.
    const auto gio = makeGioDesktopBackground();
    const auto report
        = installDesktopWallpaper(source, {}, scratch.path / "data", { DesktopFamily::gnome, "ubuntu:GNOME" }, *gio);
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_TRUE(report.value().applied);

    const fs::path folder = scratch.path / "data" / "backgrounds" / "Pair";
    g_autoptr(GSettings) settings = g_settings_new("org.gnome.desktop.background");
    EXPECT_EQ(gsettingsString(settings, "picture-uri"), "file://" + (folder / "2.png").string());
    EXPECT_EQ(gsettingsString(settings, "picture-uri-dark"), "file://" + (folder / "1.png").string());
    EXPECT_EQ(gsettingsString(settings, "picture-options"), "zoom");
    // Finding the folder path inside the keyfile on disk shows the keys were committed to the
    // scratch store, not only held in memory.
    EXPECT_NE(
        test::readBytes(scratch.path / "config/glib-2.0/settings/keyfile").find(folder.string()), std::string::npos);

    // The properties listing must name the same light and dark files as the keys.
    const std::string listing = test::readBytes(scratch.path / "data/gnome-background-properties/Pair.xml");
    EXPECT_NE(listing.find("<filename>" + (folder / "2.png").string() + "</filename>"), std::string::npos);
    EXPECT_NE(listing.find("<filename-dark>" + (folder / "1.png").string() + "</filename-dark>"), std::string::npos);
}

TEST(DesktopSetting, ARefusedReinstallPutsTheEarlierInstallBackWholeAndStillSet)
{
    const test::ScratchFolder scratch;
    const fs::path data = scratch.path / "data";
    // Two frames, each with a sun placement of {elevation, azimuth}: frame 0 at 30 degrees up and
    // 120 degrees round, frame 1 at 10 degrees below the horizon and 300 degrees round.
    const SolarSchedule schedule { { { 0, { 30, 120 } }, { 1, { -10, 300 } } } };
    // Each install differs only in grey levels and day, so a second install writes different bytes
    // into the same Day folder and listing.
    const auto install = [&](int level, CivilDay day, DesktopBackground& background) {
        const WallpaperSource source { "Day", { 2, schedule }, test::flatImages({ level, level + 100 }) };
        return installDesktopWallpaper(source, { { 52.37, 4.90 }, day, TimeZone::fixed(7200) }, data,
            { DesktopFamily::gnome, "GNOME" }, background);
    };
    test::RecordingBackground background;
    ASSERT_TRUE(install(20, { 2026, 6, 21 }, background));
    const fs::path folder = data / "backgrounds/Day";
    const fs::path listing = data / "gnome-background-properties/Day.xml";
    // Snapshots of the first install's files, listing and shown keys, kept for comparison after
    // the refusal.
    const auto before = test::filesIn(folder);
    const std::string listed = test::readBytes(listing);
    const GnomePictures shown = background.current;
    ASSERT_TRUE(fileOfUri(shown.uri) && fs::exists(*fileOfUri(shown.uri)));

    // From here on, setGnomePictures fails without changing current, as a settings store that does
    // not commit would.
    background.refusal = "The desktop's settings store did not keep the new background.";
    const auto refused = install(90, { 2026, 12, 21 }, background);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, DesktopError::Kind::settings);
    EXPECT_NE(refused.error().text.find(*background.refusal), std::string::npos) << refused.error().text;
    EXPECT_NE(refused.error().text.find("kept as it was"), std::string::npos) << refused.error().text;
    // The refused install must leave every file of the first install byte for byte and the keys
    // unchanged, with the shown file still on disk.
    EXPECT_EQ(test::filesIn(folder), before);
    EXPECT_EQ(test::readBytes(listing), listed);
    EXPECT_EQ(background.current, shown);
    EXPECT_TRUE(fs::exists(*fileOfUri(background.current.uri)));
    // filesIn walks all of backgrounds recursively. An equal count to Day's own files means no
    // half-made install was left in a sibling folder.
    EXPECT_EQ(test::filesIn(data / "backgrounds").size(), before.size()) << "nothing is left beside it";

    // Once the setting takes, the earlier install goes.
    background.refusal.reset();
    // With the refusal cleared, the same second install succeeds: Day's files change, the file
    // count under backgrounds stays the same, and the new keys point into Day.
    ASSERT_TRUE(install(90, { 2026, 12, 21 }, background));
    EXPECT_NE(test::filesIn(folder), before);
    EXPECT_EQ(test::filesIn(data / "backgrounds").size(), before.size());
    EXPECT_EQ(fileOfUri(background.current.uri)->parent_path(), folder);
    EXPECT_TRUE(fs::exists(*fileOfUri(background.current.uri)));
}

TEST(DesktopSetting, EachDesktopGetsItsOwnFormAndOthersAreToldWhereTheFilesAre)
{
    // The family comes from XDG_CURRENT_DESKTOP; a colon-separated list such as ubuntu:GNOME still
    // counts as GNOME, and an unset variable gives other.
    EXPECT_EQ(familyOf("ubuntu:GNOME"), DesktopFamily::gnome);
    EXPECT_EQ(familyOf("KDE"), DesktopFamily::plasma);
    EXPECT_EQ(familyOf("XFCE"), DesktopFamily::other);
    EXPECT_EQ(runningDesktop(FixedEnvironment()).family, DesktopFamily::other);

    const test::ScratchFolder scratch;
    const SolarSchedule schedule { { { 0, { 30, 120 } }, { 1, { -10, 300 } } } };
    const WallpaperSource timed { "Day", { 2, schedule }, test::flatImages({ 200, 20 }) };
    // The June solstice at latitude 52.37 and longitude 4.90, with a fixed offset of 7200 s (two
    // hours).
    const SolarDay day { { 52.37, 4.90 }, { 2026, 6, 21 }, TimeZone::fixed(7200) };

    test::RecordingBackground gnome;
    const auto onGnome
        = installDesktopWallpaper(timed, day, scratch.path / "g", { DesktopFamily::gnome, "GNOME" }, gnome);
    ASSERT_TRUE(onGnome) << onGnome.error().text;
    const fs::path slideshow = scratch.path / "g/backgrounds/Day/Day-a.xml";
    // In time mode the slideshow XML itself is passed as both the light and the dark picture.
    ASSERT_EQ(gnome.gnomeCalls.size(), 1u);
    // Time mode shows the same slideshow in dark style too, not a stale dark picture.
    EXPECT_EQ(gnome.gnomeCalls[0], std::pair(slideshow, slideshow));

    test::RecordingBackground elsewhere;
    // On another desktop neither setter is called. The install still succeeds and writes its
    // files, but is not applied. Its last message quotes the desktop's name and gives the folder
    // of the files.
    const auto onXfce
        = installDesktopWallpaper(timed, day, scratch.path / "x", { DesktopFamily::other, "XFCE" }, elsewhere);
    ASSERT_TRUE(onXfce);
    EXPECT_FALSE(onXfce.value().applied);
    EXPECT_TRUE(elsewhere.gnomeCalls.empty() && elsewhere.plasmaCalls.empty());
    const std::string told = onXfce.value().messages.back();
    EXPECT_NE(told.find("\"XFCE\""), std::string::npos) << told;
    EXPECT_NE(told.find((scratch.path / "x/backgrounds/Day").string()), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(scratch.path / "x/backgrounds/Day/Day-a.xml"));

    test::RecordingBackground plasma;
    plasma.refusal = "Plasma did not take the wallpaper: no plasmashell.";
    // A refused Plasma setting becomes an error of kind settings. Its text carries the refusal and
    // the package folder under wallpapers, which is the only path setPlasmaPackage was given.
    const auto onPlasma
        = installDesktopWallpaper(timed, day, scratch.path / "p", { DesktopFamily::plasma, "KDE" }, plasma);
    ASSERT_FALSE(onPlasma);
    EXPECT_EQ(onPlasma.error().kind, DesktopError::Kind::settings);
    EXPECT_NE(onPlasma.error().text.find("no plasmashell"), std::string::npos);
    EXPECT_NE(onPlasma.error().text.find((scratch.path / "p/wallpapers/Day").string()), std::string::npos);
    EXPECT_EQ(plasma.plasmaCalls, std::vector { scratch.path / "p/wallpapers/Day" });

    // A folder name with a quote cannot end the script's string early.
    const std::string script = plasmaWallpaperScript("file:///home/a/\"); evil(\"");
    // The expected text is the URI between double quotes, with each inner quote preceded by a
    // backslash, so the script reads the whole argument as one string literal.
    EXPECT_NE(script.find("\"file:///home/a/\\\"); evil(\\\"\""), std::string::npos) << script;
}

} // namespace
} // namespace tl
