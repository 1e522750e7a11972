/*
 * Runs a list of awkward wallpaper names through the GNOME writer, the Plasma script and the file
 * URI helpers. The XML files must pass xmllint and still lead GNOME's reader to an existing first
 * slide. The Plasma script, run in Qt's JavaScript engine against a stub desktops(), must store a
 * URI that GLib turns back into the same path. fileUriOf and fileOfUri must agree with GLib. The
 * tests that need xmllint or Qt's QML module are skipped when those are absent.
 */
#include "DesktopTestSupport.h"
#include "desktop/GnomeBackground.h"
#include "platform/DesktopBackground.h"
#include "support/TestImageFiles.h"

#include <gio/gio.h>
#include <gnome-bg/gnome-bg-slide-show.h>
#include <gtest/gtest.h>

#ifdef TL_TEST_HAS_QML
#include <QCoreApplication>
#include <QJSEngine>
#endif

#include <cstdlib>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

// Names with characters special to URIs, XML, JavaScript strings and line ends, plus control bytes
// and some byte sequences that are not valid UTF-8.
const std::vector<std::string> kHostileNames = { "Sunset #2", "what?", "100%", "a\rb", "line\u2028sep", "para\u2029sep",
    "bell\x01\x1f", "bad\xff\xfe utf", "quotes \"'&<>", "tab\tnl\n", "non\xEF\xBF\xBF char" };

bool xmllintAccepts(const fs::path& file)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen), so the whole path stays one
    // shell word.
    std::string quoted;
    for (const char c : file.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string command = "xmllint --noout '" + quoted + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST(HostileNames, SlideshowAndListingStayWellFormedAndNameTheirFiles)
{
    // The shell's command -v succeeds only when xmllint is on PATH.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    const test::ScratchFolder scratch;
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(name);
        const WallpaperSource source { name, { 2, TimeOfDaySchedule { { { 0, 0.25 }, { 1, 0.75 } } } },
            test::flatImages({ 1, 2 }) };
        // Every name goes into one scratch folder, so each write also has to live beside the
        // earlier ones.
        const auto written = writeGnomeWallpaper(source, {}, userGnomeFolders(scratch.path, name));
        ASSERT_TRUE(written) << written.error().text;
        EXPECT_TRUE(xmllintAccepts(written.value().picture));
        EXPECT_TRUE(xmllintAccepts(written.value().propertiesFile));
        const std::string first = test::firstSlideFile(written.value().picture);
        EXPECT_TRUE(!first.empty() && fs::exists(first)) << first;
    }
}

#ifdef TL_TEST_HAS_QML
// What plasmashell's script engine would store as the wallpaper, or why the script did not run.
std::string imageSetBy(const std::string& script)
{
    // Only one QCoreApplication may exist in a process, so a static one is made on the first call
    // and kept for the later ones.
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    QJSEngine engine;
    // desktops() returns one desktop whose writeConfig keeps the value given for the key Image in
    // stored, in the shape the Plasma script calls.
    const QJSValue prelude = engine.evaluate("var stored = null;"
                                             "function desktops() { return [{ writeConfig: function(key, value) {"
                                             " if (key === 'Image') stored = value; } }]; }");
    if (prelude.isError()) return "prelude: " + prelude.toString().toStdString();
    const QJSValue run = engine.evaluate(QString::fromStdString(script));
    if (run.isError()) return "error: " + run.toString().toStdString();
    return engine.globalObject().property("stored").toString().toStdString();
}
#endif

TEST(HostileNames, PlasmaScriptParsesAndNamesThePackageByAnEncodedUri)
{
#ifndef TL_TEST_HAS_QML
    GTEST_SKIP() << "Qt's QML module (qt6-declarative-dev) is not installed";
#else
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(name);
        const std::string path = "/home/u/wallpapers/" + name;
        g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        ASSERT_NE(uri, nullptr);
        const std::string stored = imageSetBy(plasmaWallpaperScript(uri));
        g_autofree gchar* back = g_filename_from_uri(stored.c_str(), nullptr, nullptr);
        ASSERT_NE(back, nullptr) << stored;
        EXPECT_EQ(std::string(back), path);
        // Any text, even not a URI, survives as a string literal.
        if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
            EXPECT_EQ(imageSetBy(plasmaWallpaperScript(name)), name);
        }
    }
#endif
}

TEST(HostileNames, AFileUriNamesTheFileGlibReadsFromIt)
{
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(name);
        // The folder holds a space, so the path needs percent-encoding even before the hostile
        // name is added.
        const fs::path file = fs::path("/tmp/wall papers") / (name + "-a.xml");
        const std::string uri = fileUriOf(file);
        // The round trip through fileUriOf and fileOfUri must give the path back, and GLib must
        // read the same path from the URI.
        EXPECT_EQ(fileOfUri(uri), file);
        gchar* read = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        ASSERT_NE(read, nullptr) << uri;
        EXPECT_EQ(fs::path(read), file);
        g_free(read);
    }
}

} // namespace
} // namespace tl
