/*
 * Tests how loading and saving a project package, a folder holding project.json and an images
 * folder, copes with odd or hostile disk contents. The cases are: a linked images folder,
 * oversized or deeply nested records, records that are not regular files, reused and overlong
 * names, names a caseless disk confuses, leftover temporaries, a full disk, and control characters
 * in names. The ProjectTest fixture supplies the project state, scripted dialogs, undo, logs and
 * folder helpers. recordNaming writes records by hand so a test can name frames that were never
 * imported, and expectLoadFailed turns a refused load into the alert text the test checks.
 */
#include "app/package/PackageFileNames.h"
#include "platform/FileReplacement.h"
#include "platform/Text.h"
#include "support/ConstrainedDisk.h"
#include "support/ProjectFixture.h"

#include <gmock/gmock.h>
#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::readText;
using testing::writeTestImage;
using testing::writeText;

// Builds a minimal time-mode record with one entry per name, each with a fresh random id and
// isTween false. Names are pasted in unescaped, so callers spell any JSON escapes themselves, as
// the control-character test does; {"a.png","b.png"} gives two entries joined by a comma.
std::string recordNaming(const std::vector<std::string>& names)
{
    std::string images;
    for (const auto& name : names) {
        images += std::string(images.empty() ? "" : ",") + R"({"id":")" + Uuid::random().text() + R"(","fileName":")"
            + name + R"(","isTween":false})";
    }
    return R"({"version":"1.0","mode":"time","images":[)" + images + "]}";
}

class PackageReliabilityTest : public testing::ProjectTest {
protected:
    // Wraps the fatal assertion, which gtest allows only in a void function, so tests can stop on
    // a failed save.
    void save(const fs::path& package) { ASSERT_TRUE(saveProject(package)); }

    // Queues answer 0 for the alert before loading, checks that the last alert is titled "Load
    // Failed", and returns its detail text. It returns empty when no alert came, so the caller's
    // substring check then fails.
    std::string expectLoadFailed(const fs::path& package)
    {
        dialogs.answerAlert(0);
        EXPECT_FALSE(projectIO.loadProject(package, state).ok());
        if (dialogs.alerts.empty()) return {};
        EXPECT_EQ(dialogs.alerts.back().message, "Load Failed");
        return dialogs.alerts.back().informativeText;
    }
};

TEST_F(PackageReliabilityTest, ALinkedImagesFolderCountsAsNoneAndIsNeverWrittenThrough)
{
    const auto elsewhere = folder("elsewhere");
    writeTestImage(elsewhere / "dawn.png");
    const auto elsewhereBytes = readText(elsewhere / "dawn.png");
    const struct {
        const char* name;
        fs::path target;
        std::string frame;
    } cases[] = {
        { "a folder outside", elsewhere, "dawn.png" },
        { "/etc", "/etc", "passwd" },
        { "the root", "/", "etc" },
    };
    // Each case gets its own package, so one case's link never affects another's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = folder(std::string("Linked ") + c.name + ".vorrind");
        writeText(package / "project.json", recordNaming({ c.frame }));
        fs::create_directory_symlink(c.target, package / "images");

        dialogs.answerAlert(0);
        // The load succeeds but every frame is missing: the linked folder counts as no images
        // folder, so nothing behind the link is read as a frame.
        ASSERT_TRUE(projectIO.loadProject(package, state).ok());
        EXPECT_EQ(dialogs.alerts.back().message, "Missing Images");
        EXPECT_EQ(dialogs.alerts.back().informativeText, "The following images could not be found:\n\n" + c.frame);
        EXPECT_FALSE(state.images.get().at(0).sourcePath);

        // Save As takes nothing from behind the link; saving in place gives the package a real folder.
        state.isDirty = true;
        const auto copy = folder(std::string("Copy of ") + c.name + ".vorrind");
        fs::create_directories(copy.parent_path());
        // Saving to a new package copies nothing from behind the link, leaving its images folder
        // empty.
        save(copy);
        EXPECT_TRUE(fs::is_empty(copy / "images"));
        save(package);
        // Saving in place replaces the link with a real directory; the checks after the loop show
        // the link's target was not written.
        EXPECT_FALSE(fs::is_symlink(package / "images"));
        EXPECT_TRUE(fs::is_directory(package / "images"));
    }
    EXPECT_EQ(readText(elsewhere / "dawn.png"), elsewhereBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
}

TEST_F(PackageReliabilityTest, HostileRecordsGetAClearError)
{
    // 100,000 entries exceed the 10,000-entry limit named in the error.
    std::vector<std::string> crowd(100'000, "one.png");
    const auto crowded = folder("Crowded.vorrind");
    writeTestImage(crowded / "images/one.png");
    writeText(crowded / "project.json", recordNaming(crowd));
    EXPECT_THAT(expectLoadFailed(crowded), HasSubstr("at most 10000 entries"));

    const auto deep = folder("Deep.vorrind");
    // Eight million opening brackets nest far past the 64-level limit the error names.
    writeText(deep / "project.json", std::string(8'000'000, '['));
    EXPECT_THAT(expectLoadFailed(deep), HasSubstr("nests deeper than 64 levels"));
}

TEST_F(PackageReliabilityTest, OnlyRegularRecordsAreRead)
{
    const auto fifo = folder("Fifo.vorrind");
    fs::create_directories(fifo);
    ASSERT_EQ(::mkfifo((fifo / "project.json").c_str(), 0600), 0);
    EXPECT_THAT(expectLoadFailed(fifo), HasSubstr("not a regular file"));

    const auto device = folder("Device.vorrind");
    fs::create_directories(device);
    // A link to a device is refused with the same message as the FIFO, so the check applies to
    // what the link leads to.
    fs::create_symlink("/dev/zero", device / "project.json");
    EXPECT_THAT(expectLoadFailed(device), HasSubstr("not a regular file"));
}

TEST_F(PackageReliabilityTest, AFileLeftByADeletedFrameKeepsItsPictureWhenANewFrameTakesItsName)
{
    importImages({ "view.png" }, "first");
    const auto package = folder("P.vorrind");
    save(package);
    const auto original = readText(package / "images/view.png");

    // endEvent closes each change as its own undo step, which is why two undo calls below reverse
    // the add and then the delete.
    state.deleteImage(state.images.get()[0].id);
    endEvent();
    state.addImage(writeTestImage(folder("second/view.png"), 40, 20, 7));
    endEvent();
    save(package);
    // The deleted frame's file stays untouched because undo can bring the frame back, so the new
    // frame is saved as view-2.png.
    EXPECT_EQ(readText(package / "images/view.png"), original);
    EXPECT_EQ(state.images.get()[0].fileName, "view-2.png");

    undo->undo();
    undo->undo();
    ASSERT_EQ(state.images.get().size(), 1u);
    EXPECT_EQ(state.images.get()[0].fileName, "view.png");
    // After undo, the restored frame points at a file holding the original bytes, not the second
    // picture.
    EXPECT_EQ(readText(*state.images.get()[0].sourcePath), original);
}

TEST_F(PackageReliabilityTest, SavingSweepsOnlyTemporariesLeftLongAgoAndHandlesTheLongestNames)
{
    const std::string longName = std::string(250, 'l') + ".png";
    importImages({ longName, "short.png" });
    const auto package = folder("P.vorrind");
    save(package);

    // One second past staleTemporaryAge, so these files are strictly older than the sweep's
    // threshold.
    const auto longAgo = fs::file_time_type::clock::now() - staleTemporaryAge - std::chrono::seconds(1);
    const auto temporary
        = [](const std::string& ending) { return ".tidelumine-" + Uuid::random().text() + ".tmp" + ending; };
    // Three leftover shapes: ".<stem>.tmp-<id>.png" and ".tidelumine-<id>.tmp.png" in images, and
    // ".tidelumine-<id>.tmp.json" at the package root.
    const std::vector<fs::path> stale { package / "images" / (".short.tmp-" + Uuid::random().text() + ".png"),
        package / "images" / temporary(".png"), package / temporary(".json") };
    // Another instance may be writing these right now.
    const std::vector<fs::path> young { package / "images" / temporary(".png"), package / temporary(".json") };
    for (const auto& file : stale) {
        writeText(file, "left by a killed save");
        fs::last_write_time(file, longAgo);
    }
    for (const auto& file : young)
        writeText(file, "being written");
    // This name fits neither temporary pattern, so the sweep leaves it alone.
    writeText(package / "images/.notes.tmp", "the user's own");

    // Marking the project dirty makes the save actually write, so the sweep runs.
    state.isDirty = true;
    save(package);
    EXPECT_TRUE(fs::exists(package / "images" / longName));
    for (const auto& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : young)
        EXPECT_EQ(readText(file), "being written") << file;
    EXPECT_EQ(readText(package / "images/.notes.tmp"), "the user's own");
}

TEST_F(PackageReliabilityTest, AFullDiskSaysSoAndKeepsTheOldRecord)
{
    testing::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const auto package = disk.path() / "P.vorrind";
    save(package);
    const auto record = readText(package / "project.json");

    // Forty frames with names over 200 bytes make the new record larger than the room left after
    // the filler.
    for (int i = 0; i < 40; ++i) {
        state.addImage(WallpaperImage { .id = Uuid::random(), .fileName = std::string(200, 'f') + std::to_string(i) });
        endEvent();
    }
    writeText(disk.path() / "filler", std::string(256 * 1024, 'x'));
    dialogs.answerAlert(0);
    EXPECT_FALSE(saveProject(package));
    EXPECT_THAT(dialogs.alerts.back().informativeText, HasSubstr("No space left on device"));
    // The failed save leaves project.json byte for byte as it was.
    EXPECT_EQ(readText(package / "project.json"), record);
}

TEST_F(PackageReliabilityTest, LongNamesAreShortenedToFitAtACharacterBoundary)
{
    const auto repeat = [](const std::string& piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // Worked byte counts: 251 + 4 = 255 fits; the second copy cuts the stem by two for "-2",
    // giving 249 + 2 + 4. "日" is 3 bytes, so 85 make 255 and the copy keeps 84 (254 bytes), since
    // half a character cannot stay. "🌅" is 4 bytes: 248 + 5 = 253, and 255 with "-2", so it needs
    // no cut. An ending that fills the name is itself shortened.
    const struct {
        const char* what;
        std::string name;
        std::string planned;
        std::string second;
    } cases[] = {
        { "255 ASCII bytes", std::string(251, 'a') + ".png", std::string(251, 'a') + ".png",
            std::string(249, 'a') + "-2.png" },
        { "three-byte characters, no ending", repeat("日", 85), repeat("日", 85), repeat("日", 84) + "-2" },
        { "two-byte characters", repeat("é", 125) + ".png", repeat("é", 125) + ".png", repeat("é", 124) + "-2.png" },
        { "four-byte characters that still fit", repeat("🌅", 62) + ".jpeg", repeat("🌅", 62) + ".jpeg",
            repeat("🌅", 62) + "-2.jpeg" },
        { "an ending that fills the name", "a." + std::string(253, 'e'), "a." + std::string(253, 'e'),
            "a." + std::string(251, 'e') + "-2" },
        { "a recorded name too long for any folder", std::string(300, 'r') + ".png", std::string(251, 'r') + ".png",
            std::string(249, 'r') + "-2.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<WallpaperImage> frames {
            WallpaperImage { .id = Uuid::random(), .fileName = c.name, .sourcePath = folder("one/x.png").string() },
            WallpaperImage { .id = Uuid::random(), .fileName = c.name, .sourcePath = folder("two/x.png").string() },
        };
        const auto names = planPackageFileNames(frames, folder("none"));
        EXPECT_EQ(names, (std::vector { c.planned, c.second }));
        for (const auto& name : names) {
            EXPECT_LE(name.size(), 255u);
            EXPECT_TRUE(isValidUtf8(name));
        }
    }
    // Bytes that are not UTF-8 grow threefold as U+FFFD; the name still fits.
    EXPECT_EQ(packageFileName(folder(std::string(200, '\xFF'))), repeat("\uFFFD", 85));

    // Two pictures of the longest name from two folders are saved and open again.
    importImages({ std::string(251, 'l') + ".png" }, "first");
    importImages({ std::string(251, 'l') + ".png" }, "second");
    const auto package = folder("Long.vorrind");
    save(package);
    EXPECT_TRUE(projectIO.loadProject(package, state).ok()) << "and no alert: every frame is found";
    ASSERT_EQ(state.images.get().size(), 2u);
    // The second frame of the longest name gets 249 letters plus "-2.png", exactly 255 bytes.
    EXPECT_EQ(state.images.get()[1].fileName, std::string(249, 'l') + "-2.png");
    EXPECT_TRUE(state.images.get()[1].sourcePath);

    // A package of the longest name is built beside under a short one and renamed to it.
    const auto longestPackage = folder(std::string(247, 'p') + ".vorrind");
    save(longestPackage);
    EXPECT_TRUE(readPackage(longestPackage).ok());
}

// Two names a caseless disk takes for one file are never both given: it folds every letter, not
// only ASCII's, and leaves bytes that are no UTF-8, and characters that merely look alike, apart.
TEST_F(PackageReliabilityTest, NamesACaselessDiskTakesForOneAreNeverBothGiven)
{
    const struct {
        const char* what;
        std::string first;
        std::string second;
        std::string planned;
    } cases[] = {
        { "accented Latin", "Été.png", "été.png", "été-2.png" },
        { "Greek with a final sigma", "ΣΑΣ.png", "σας.png", "σας-2.png" },
        { "Cyrillic", "ЗАРЯ.png", "заря.png", "заря-2.png" },
        { "letters after an invalid byte", "\xFFSun.png", "\xFFsun.png", "\xFFsun-2.png" },
        { "two invalid bytes", "\xFE.png", "\xFF.png", "\xFF.png" },
        { "a digit and its superscript", "Dawn 1.png", "Dawn ¹.png", "Dawn ¹.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<WallpaperImage> frames {
            WallpaperImage { .id = Uuid::random(), .fileName = c.first, .sourcePath = folder("one/x.png").string() },
            WallpaperImage { .id = Uuid::random(), .fileName = c.second, .sourcePath = folder("two/x.png").string() },
        };
        // The first name is always kept as given; only the second is changed, and only when the
        // caseless comparison finds the two equal, as in the first four cases.
        EXPECT_EQ(planPackageFileNames(frames, folder("none")), (std::vector { c.first, c.planned }));
    }
}

TEST_F(PackageReliabilityTest, ControlCharactersInNamesAreSpelledOut)
{
    const auto package = folder("P.vorrind");
    writeText(package / "project.json", recordNaming({ "evil\\nline\\u001b[2J\\u0085\\u202egnp.exe" }));
    dialogs.answerAlert(0);
    ASSERT_TRUE(projectIO.loadProject(package, state).ok());
    const std::string shown = "evil\\nline\\x1B[2J\\u0085\\u202Egnp.exe";
    EXPECT_EQ(dialogs.alerts.back().informativeText, "The following images could not be found:\n\n" + shown);
    // The log line joins the images folder path with the spelled-out name.
    EXPECT_TRUE(logs.contains("ERROR: Image file not found: " + (package / "images").string() + "/" + shown));
}

} // namespace
} // namespace tl
