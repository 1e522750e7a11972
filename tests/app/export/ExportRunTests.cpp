// Where an export writes: the file it may replace, and the hidden files killed exports left.

#include "app/export/ExportTarget.h"
#include "app/export/ExportWork.h"
#include "app/export/PartialExportFile.h"

#include "support/CaselessFolder.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> entriesOf(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    std::ranges::sort(entries);
    return entries;
}

// Only this program's hidden files that an export killed halfway left go: not one of a run still
// going, not a file of the same look that no record of ours names, not one left in another folder.
TEST(PartialExportFiles, AnExportSweepsWhatKilledExportsLeftInItsFolderAndNothingElse)
{
    const test::ScratchFolder scratch;
    const fs::path folder = scratch.path / "Wallpapers", elsewhere = scratch.path / "Elsewhere";
    const fs::path records = scratch.path / "records";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);

    // Two exports killed while they wrote, here and in another folder.
    fs::path killedHere, killedElsewhere;
    for (const auto& [target, left] :
        { std::pair { folder / "day.heic", &killedHere }, std::pair { elsewhere / "day.heic", &killedElsewhere } }) {
        // A child draws the names its parent would draw next, so the parent draws past them first.
        for (int drawn = 0; drawn < 4; ++drawn)
            Uuid::random();
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            const auto partial = new PartialExportFile(PartialExportFile::beside(target, records));
            test::writeBytes(partial->path(), "half a wallpaper");
            const std::string name = partial->path().string();
            if (::write(pipe[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) ::_exit(1);
            ::raise(SIGKILL);
        }
        ::close(pipe[1]);
        char name[4096];
        const ssize_t length = ::read(pipe[0], name, sizeof name);
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_GT(length, 0);
        *left = fs::path(std::string(name, static_cast<std::size_t>(length)));
        ASSERT_TRUE(fs::exists(*left));
        for (int drawn = 0; drawn < 4; ++drawn)
            Uuid::random();
    }
    const PartialExportFile running = PartialExportFile::beside(folder / "night.heic", records);
    test::writeBytes(running.path(), "being written");
    const fs::path lookAlike = folder / (".tidelumine-" + Uuid::random().text() + ".partial.heic");
    test::writeBytes(lookAlike, "nobody noted this one");
    test::writeBytes(folder / "day.heic", "the user's wallpaper");

    const PartialExportFile next = PartialExportFile::beside(folder / "day.heic", records);
    EXPECT_FALSE(fs::exists(killedHere));
    EXPECT_TRUE(fs::exists(killedElsewhere)) << "swept only by an export into its own folder";
    EXPECT_EQ(test::readBytes(running.path()), "being written");
    EXPECT_EQ(test::readBytes(lookAlike), "nobody noted this one");
    EXPECT_EQ(test::readBytes(folder / "day.heic"), "the user's wallpaper");
    EXPECT_EQ(entriesOf(records).size(), 3u) << "the swept run's record went with its file";

    EXPECT_EQ(next.path().parent_path(), killedHere.parent_path());
}

// A record in this program's format removes only a regular hidden file of this program's name in
// the folder it was made for, and only once it is a whole record: none of these goes.
TEST(PartialExportFiles, ARecordNamingAnythingElseRemovesNothing)
{
    const test::ScratchFolder scratch;
    const fs::path records = scratch.path / "partial-exports";
    const fs::path folder = scratch.path / "Wallpapers";
    fs::create_directories(records);
    fs::create_directories(folder);
    const auto hidden
        = [&](const std::string& ending) { return folder / (".tidelumine-" + Uuid::random().text() + ending); };
    const fs::path victim = folder / "victim.jpg", lookAlike = hidden(".partial.heif"), link = hidden(".partial.heic"),
                   unfinished = hidden(".partial.heic");
    test::writeBytes(victim, "the user's photo");
    test::writeBytes(lookAlike, "another program's file");
    fs::create_symlink(victim, link);
    test::writeBytes(unfinished, "named by a record still being made");
    const std::pair<fs::path, std::string> planted[]
        = { { victim, ".record" }, { lookAlike, ".record" }, { link, ".record" }, { unfinished, ".making" } };
    for (const auto& [file, ending] : planted)
        test::writeBytes(records / (Uuid::random().text() + ending), "Tidelumine partial export 1\n" + file.string());
    const auto partial = PartialExportFile::beside(folder / "day.heic", records);
    EXPECT_EQ(test::readBytes(victim), "the user's photo");
    EXPECT_TRUE(fs::exists(lookAlike));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(unfinished));
}

// A scripted writer: the wallpaper it writes says which run wrote it.
ExportServices writing(int& calls)
{
    return { .makeUpscaler = {},
        .writeWallpaper = [&calls](const std::vector<WallpaperImage>&, WallpaperMode, const fs::path& output,
                              const std::optional<HeicPreprocessConfig>&, const ExportProgress&,
                              std::stop_token) -> Result<void, EngineError> {
            ++calls;
            test::writeBytes(output, "new wallpaper");
            return {};
        },
        .probeSecondsPerTile = {} };
}

// An export replaces a plain file, or the plain file a link leads to, keeping the link; it refuses,
// before anything is written, whatever else stands at the name and any place inside the project it
// is made from.
TEST(ExportTarget, APlainFileOrWhereALinkLeadsIsReplacedAndNothingElse)
{
    const test::ScratchFolder scratch;
    const fs::path package = scratch.path / "Beach.vorrind";
    fs::create_directories(package / "images");
    test::writeBytes(package / "project.json", "{}");
    const fs::path wallpaper = scratch.path / "wallpaper.heic";
    test::writeBytes(wallpaper, "old wallpaper");
    fs::create_symlink(wallpaper, scratch.path / "link.heic");
    fs::create_symlink(scratch.path / "gone.heic", scratch.path / "dangling.heic");
    fs::create_symlink(package / "project.json", scratch.path / "into-package.heic");
    fs::create_directories(scratch.path / "folder.heic");
    ASSERT_EQ(::mkfifo((scratch.path / "pipe.heic").c_str(), 0600), 0);

    const std::string notAFile = "Export failed. Choose another name.\n";
    const std::string inside = "Export failed. Choose another folder.\nThe wallpaper cannot be written inside the "
                               "project it is made from, "
        + package.string() + ".";
    struct Row {
        fs::path output;
        std::optional<std::string> refusal; // none: written
        fs::path written {};
    };
    const Row rows[] = {
        { scratch.path / "new.heic", std::nullopt, scratch.path / "new.heic" },
        { wallpaper, std::nullopt, wallpaper },
        { scratch.path / "link.heic", std::nullopt, wallpaper },
        { scratch.path / "dangling.heic",
            notAFile + (scratch.path / "dangling.heic").string()
                + " is a link that leads to no file; the wallpaper replaces only a file." },
        { scratch.path / "folder.heic",
            notAFile + (scratch.path / "folder.heic").string()
                + " is not a plain file; the wallpaper replaces only a file." },
        { scratch.path / "pipe.heic",
            notAFile + (scratch.path / "pipe.heic").string()
                + " is not a plain file; the wallpaper replaces only a file." },
        { "/dev/null", notAFile + "/dev/null is not a plain file; the wallpaper replaces only a file." },
        { package / "project.json", inside },
        { package / "images" / "new.heic", inside },
        { package / ".." / "Beach.vorrind" / "images" / ".." / "wallpaper.heic", inside },
        { scratch.path / "into-package.heic", inside },
    };
    for (const auto& row : rows) {
        test::writeBytes(wallpaper, "old wallpaper");
        int calls = 0;
        HeicExportOptions options;
        options.upscaleEnabled = false;
        const ExportJob job { .images = {}, .output = row.output, .options = options, .package = package };
        const ExportEnd end = exportWallpaper(job, writing(calls), [](const std::string&) {}, {}, {});
        if (!row.refusal) {
            EXPECT_EQ(end.kind, ExportEnd::Kind::succeeded) << row.output << ": " << end.message;
            EXPECT_EQ(test::readBytes(row.written), "new wallpaper") << row.output;
            continue;
        }
        EXPECT_EQ(end.kind, ExportEnd::Kind::failed) << row.output;
        EXPECT_EQ(end.message, *row.refusal) << row.output;
        EXPECT_EQ(calls, 0) << row.output << " refused before anything is written";
    }
    EXPECT_TRUE(fs::is_symlink(scratch.path / "link.heic")) << "the link stays a link";
    EXPECT_EQ(test::readBytes(package / "project.json"), "{}");
    EXPECT_TRUE(fs::is_fifo(scratch.path / "pipe.heic"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// "Inside the project" is decided by the folders themselves: a link to the package or to a folder
// in it, and the package spelled in another case on a caseless disk, are refused.
class OwnProjectTest : public ::testing::TestWithParam<bool> { };

TEST_P(OwnProjectTest, InsideTheProjectIsToldByItsFoldersNotByTheirSpelling)
{
    const test::ScratchFolder scratch;
    fs::path parent = scratch.path;
    if (GetParam()) {
        const auto caseless = testing::caselessFolder(scratch.path / "Caseless");
        if (!caseless) GTEST_SKIP() << "this file system makes no caseless folder (no casefold feature)";
        parent = *caseless;
    }
    const fs::path package = parent / "Beach.vorrind";
    fs::create_directories(package / "images");
    test::writeBytes(package / "project.json", "{}");
    fs::create_directory_symlink(package, scratch.path / "Shortcut");
    fs::create_directory_symlink(package / "images", scratch.path / "Pictures");
    std::vector<fs::path> inside { scratch.path / "Shortcut" / "wallpaper.heic",
        scratch.path / "Pictures" / "new" / "wallpaper.heic" };
    if (GetParam()) inside.push_back(parent / "beach.VORRIND" / "wallpaper.heic");
    // The package mounted a second time, where no link leads: only its identity tells (needs root).
    const fs::path bound = scratch.path / "Bound";
    fs::create_directory(bound);
    const bool mounted = ::mount(package.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted) inside.push_back(bound / "images" / "wallpaper.heic");
    for (const auto& output : inside) {
        const auto refused = exportTarget(output, package);
        ASSERT_FALSE(refused) << output;
        EXPECT_EQ(refused.error().kind, ExportTargetRefusal::Kind::insidePackage) << output;
    }
    EXPECT_TRUE(exportTarget(scratch.path / "Beach.heic", package));
    EXPECT_TRUE(exportTarget(package / "wallpaper.heic", scratch.path / "Gone.vorrind")) << "a project moved away";
    if (mounted) ::umount2(bound.c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnProjectTest, ::testing::Values(false, true),
    [](const auto& row) { return row.param ? "CaselessFolder" : "AnyFolder"; });

// What the run cannot do is told before any work, with its reason first: frames the encoder cannot
// code on their own canvas, and a folder that is gone.
TEST(ExportRun, ACanvasOrAFolderTheRunCannotUseIsToldBeforeAnyWork)
{
    const test::ScratchFolder scratch;
    const fs::path strip = scratch.path / "strip.png";
    ASSERT_TRUE(cv::imwrite(strip.string(), cv::Mat(16, 8192, CV_8UC3, cv::Scalar(90, 120, 150))));
    WallpaperImage frame;
    frame.fileName = "strip.png";
    frame.sourcePath = strip.string();
    HeicExportOptions options;
    options.upscaleEnabled = false;
    options.canvasPreset = HeicCanvasPreset::matchSource;
    const struct {
        fs::path output;
        std::string message;
    } rows[] = {
        { scratch.path / "strip.heic",
            "Export failed.\nstrip.png: The canvas 8192 × 16 is too long for its width: with a side under 32 pixels, "
            "the encoder takes the other side up to 4216 pixels." },
        { scratch.path / "gone" / "strip.heic", "Export failed. Choose another folder.\n" },
    };
    for (const auto& row : rows) {
        int calls = 0;
        const ExportJob job { .images = { frame }, .output = row.output, .options = options };
        const ExportEnd end = runExportWork(job, row.output, writing(calls), [](const std::string&) {}, {}, {});
        EXPECT_EQ(end.kind, ExportEnd::Kind::failed) << row.output;
        EXPECT_TRUE(end.message.starts_with(row.message)) << end.message;
        EXPECT_EQ(calls, 0) << row.output;
    }
}

} // namespace
} // namespace tl
