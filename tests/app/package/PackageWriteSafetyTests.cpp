/*
 * Tests that saving a project package holds up when the disk is full or read-only, when the
 * package was moved away while open, on a Save As onto an existing folder, when the writer is
 * killed partway, when two processes save one package at once, and when a replacement has no swap.
 * Each test builds the store through the ProjectTest fixture and saves with saveProject or
 * writePackage. It then checks the package folder, its record, the store's source paths and the
 * dirty flag. Killed and racing saves run in forked children. The parent polls copied frames or a
 * frame's bytes to decide when to kill or start a child, then reaps it with waitpid.
 */
#include "app/package/PackageFrameLedger.h"
#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackageWriter.h"
#include "platform/FileLock.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "support/ConstrainedDisk.h"
#include "support/PackageFolders.h"
#include "support/ProjectFixture.h"

#include <gmock/gmock.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using ::testing::HasSubstr;
using testing::readText;
using testing::SwaplessFileSystem;
using testing::writeText;

// The tail of the failure text when another process holds the package's write lock; the retry loop
// and the lock checks match on it.
constexpr std::string_view heldElsewhere = "is being saved by another instance of Tidelumine";

// A picture of noise: its file is large (about 770 kB), so copying it takes a moment.
fs::path writeNoisyImage(const fs::path& file)
{
    // imwrite does not make folders, so the parent is created first.
    fs::create_directories(file.parent_path());
    // 640 × 400 pixels × 3 channels comes to 768,000 bytes of random data, which PNG cannot
    // shrink, so the file stays near that size.
    cv::Mat pixels(400, 640, CV_8UC3);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::imwrite(file.string(), pixels);
    return file;
}

// Frame files copied so far into the "images" folder of every package and package build in `folder`.
std::size_t framesCopiedUnder(const fs::path& folder)
{
    // Every entry of `folder` counts, including build folders under temporary names, so frames
    // copied into a Save As build are seen before it is renamed into place.
    std::size_t count = 0;
    for (const auto& package : entriesOf(folder)) {
        for (const auto& name : entriesOf(folder / package / "images"))
            count += isReplacementTemporaryName(name) ? 0 : 1;
    }
    return count;
}

// Exit status of a child that ran to its end, or -1 for one that was killed.
int waitForChild(pid_t child)
{
    // A child killed by a signal has WIFEXITED false and yields -1; a child that called _exit(1)
    // yields 1.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fixture helpers shared by the safety tests; all of them work on the fixture's `state` and
// `dialogs`.
class PackageWriteSafetyTest : public testing::ProjectTest {
protected:
    // An ASSERT inside a helper only returns from the helper; the failure is recorded and the
    // calling test goes on.
    void save(const fs::path& package) { ASSERT_TRUE(saveProject(package)); }

    // Queues the alert answer before saving so the failure alert has a reply. Returns its
    // informative text, or an empty string when no alert was shown.
    std::string expectSaveFailed(const fs::path& package)
    {
        dialogs.answerAlert(0);
        EXPECT_FALSE(saveProject(package));
        if (dialogs.alerts.empty()) return {};
        EXPECT_EQ(dialogs.alerts.back().message, "Save Failed");
        return dialogs.alerts.back().informativeText;
    }

    std::vector<std::string> sourcePaths() const
    {
        std::vector<std::string> paths;
        for (const auto& image : state.images.get())
            paths.push_back(image.sourcePath.value_or("<none>"));
        return paths;
    }

    void addNoisyFrames(std::size_t count, const std::string& sourceFolder)
    {
        for (std::size_t i = 0; i < count; ++i)
            state.addImage(writeNoisyImage(folder(sourceFolder) / ("frame" + std::to_string(i) + ".png")));
        endEvent();
    }
};

TEST_F(PackageWriteSafetyTest, AFullOrReadOnlyDiskNamesTheFrameItCouldNotWriteAndKeepsNoCopy)
{
    // With 1 MiB of space, small.png and the first ~770 kB frame fit, and the second frame runs
    // out of room.
    testing::SmallDisk disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    importImages({ "small.png" });
    const auto package = disk.path() / "P.vorrind";
    save(package);
    // The record written by the good save; a failed save must leave it byte for byte.
    const auto record = readText(package / "project.json");
    addNoisyFrames(3, "big");
    const auto sourcesBefore = sourcePaths();

    // The first large frame fits, the second fills the disk.
    const auto full = expectSaveFailed(package);
    EXPECT_EQ(
        full, "Could not save project: “" + (package / "images/frame1.png").string() + "”: No space left on device");
    // frame0.png was copied before frame1.png failed, so the failed save must have taken it out
    // again.
    EXPECT_EQ(entriesOf(package / "images"), std::vector<std::string> { "small.png" }) << "frame0.png was removed";
    EXPECT_EQ(readText(package / "project.json"), record);
    EXPECT_EQ(sourcePaths(), sourcesBefore);
    // The save did not finish, so the project keeps its unsaved edits.
    EXPECT_TRUE(state.isDirty.get());

    ASSERT_TRUE(disk.makeReadOnly());
    // On a read-only disk the very first frame to be copied, frame0.png, is the one that fails.
    const auto readOnly = expectSaveFailed(package);
    EXPECT_EQ(
        readOnly, "Could not save project: “" + (package / "images/frame0.png").string() + "”: Read-only file system");
    EXPECT_EQ(sourcePaths(), sourcesBefore);
}

TEST_F(PackageWriteSafetyTest, APackageMovedAwayWhileOpenLeavesNothingBehindWhenSaved)
{
    importImages({ "a.png", "b.png" });
    const auto package = folder("Moved.vorrind");
    save(package);
    const auto recent = state.recentProjects.get();
    // The open project still points at the old path, which no longer exists.
    fs::rename(package, folder("Elsewhere.vorrind"));
    // Forces a real save even though nothing was edited.
    state.isDirty = true;

    EXPECT_THAT(expectSaveFailed(package), HasSubstr("No such file or directory"));
    EXPECT_FALSE(fs::exists(package)) << "no shell of a record and an empty images folder";
    // Only the moved package and the imported sources remain: no folder was recreated at the old
    // path.
    EXPECT_EQ(entriesOf(temp.path()), (std::vector<std::string> { "Elsewhere.vorrind", "sources" }));
    EXPECT_EQ(state.recentProjects.get(), recent);
    EXPECT_TRUE(state.isDirty.get());

    // A Save As into a folder that is gone names the folder and makes none.
    const auto unplugged = folder("Unplugged");
    EXPECT_THAT(expectSaveFailed(unplugged / "P.vorrind"),
        HasSubstr("“" + unplugged.string() + "”: No such file or directory"));
    EXPECT_FALSE(fs::exists(unplugged));
}

// A folder that holds no record is no package, and a Save As leaves it and says so; a package is
// replaced whole.
TEST_F(PackageWriteSafetyTest, ASaveAsReplacesAPackageWholeAndNeverMergesIntoIt)
{
    const auto old = folder("Old.vorrind");
    // A file named "images" and a stray note, but no project.json, so this folder is not a
    // package.
    writeText(old / "images", "a file where the folder should be");
    writeText(old / "notes.txt", "the old package's");
    importImages({ "a.png" });
    EXPECT_THAT(expectSaveFailed(old), HasSubstr("“" + old.string() + "” holds no Tidelumine project"));
    EXPECT_EQ(readText(old / "notes.txt"), "the old package's");

    // With a record present the folder counts as a package, so the Save As replaces it.
    writeText(old / "project.json", R"({"version":"1.0","mode":"time","images":[]})");
    save(old);
    // notes.txt is gone and the file called images is now a folder: the package was replaced
    // whole, not merged into.
    EXPECT_EQ(entriesOf(old),
        (std::vector<std::string> { std::string(hidden_names::packageFrameLedger),
            std::string(hidden_names::packageOpenLock), std::string(hidden_names::packageWriteLock), "images",
            "project.json" }));
    EXPECT_EQ(entriesOf(old / "images"), std::vector<std::string> { "a.png" });
    // The replacement leaves no temporary build beside the package.
    EXPECT_EQ(entriesOf(temp.path()), (std::vector<std::string> { "Old.vorrind", "sources" }));

    // Even where any folder may be replaced, a file of the package's name stays.
    const auto notes = folder("Notes.vorrind");
    writeText(notes, "the user's notes");
    const auto contents = packageContents(notes, state);
    ASSERT_TRUE(contents);
    // Even the mode that may replace any folder refuses to replace a regular file.
    EXPECT_FALSE(writePackage(contents.value(), FolderReplacing::anyFolder).result);
    EXPECT_EQ(readText(notes), "the user's notes");
}

TEST_F(PackageWriteSafetyTest, AKilledSaveAsLeavesTheOldStateOrTheWholeNewPackage)
{
    const auto parent = folder("Saves");
    fs::create_directory(parent);
    const auto old = parent / "Old.vorrind";
    importImages({ "old.png" }, "first");
    save(old);
    const auto oldRecord = readText(old / "project.json");
    const auto oldPicture = readText(old / "images/old.png");
    // With no current path the next save is a Save As, so every frame is copied anew.
    state.currentProjectPath = std::nullopt;
    constexpr std::size_t frameCount = 12;
    addNoisyFrames(frameCount, "noise");

    // A whole package opens with no missing files and all 13 frames: the 12 noisy ones plus
    // old.png.
    const auto opensWhole = [&](const fs::path& package) {
        const auto opened = readPackage(package);
        return opened.ok() && opened.value().missingFileNames.empty()
            && opened.value().project.images.size() == frameCount + 1;
    };
    // How many frames the save has copied when it is killed: none, one, half, all (record next).
    for (const auto& target : { parent / "New.vorrind", old }) {
        // With frameCount 12 the kill points are 0, 1, 6 and 12 copied frames.
        for (const std::size_t point : { std::size_t(0), std::size_t(1), frameCount / 2, frameCount }) {
            SCOPED_TRACE(target.filename().string() + " killed after " + std::to_string(point) + " frames");
            // Builds from earlier kills stay in `parent` and their frames still count, so the
            // target is measured from this baseline.
            const std::size_t before = framesCopiedUnder(parent);
            const pid_t child = ::fork();
            // _exit skips the parent's atexit handlers and the test framework's teardown in the
            // child.
            if (child == 0) ::_exit(saveProject(target) ? 0 : 1);
            int status = 0;
            bool ended = false;
            // With point 0 the condition is false at once and the child is killed immediately.
            // Otherwise the loop spins until enough frames appear or the child ends on its own.
            while (!ended && framesCopiedUnder(parent) < before + point)
                ended = ::waitpid(child, &status, WNOHANG) == child;
            if (!ended) {
                ::kill(child, SIGKILL);
                waitForChild(child);
            }
            // Replacing the old package may leave either its old record and picture or the
            // complete new package, never a mix.
            if (target == old) {
                const bool oldState
                    = readText(old / "project.json") == oldRecord && readText(old / "images/old.png") == oldPicture;
                EXPECT_TRUE(oldState || opensWhole(old));
            } else {
                // A new package either does not exist yet or opens whole.
                EXPECT_TRUE(!fs::exists(target) || opensWhole(target));
            }
            // Killed builds may remain under temporary names, but nothing else may appear in
            // `parent`.
            for (const auto& name : entriesOf(parent))
                EXPECT_TRUE(name == "New.vorrind" || name == "Old.vorrind" || isReplacementTemporaryName(name)) << name;
        }
    }

    // Builds a killed Save As left behind go with a later save beside them, once they are old.
    const auto longAgo = fs::file_time_type::clock::now() - staleTemporaryAge - std::chrono::seconds(1);
    for (const auto& name : entriesOf(parent)) {
        if (isReplacementTemporaryName(name)) fs::last_write_time(parent / name, longAgo);
    }
    // A later save into the same folder sweeps the aged builds.
    save(parent / "Last.vorrind");
    EXPECT_TRUE(opensWhole(parent / "Last.vorrind"));
    for (const auto& name : entriesOf(parent))
        EXPECT_FALSE(isReplacementTemporaryName(name)) << name;
}

TEST_F(PackageWriteSafetyTest, TwoInstancesSavingOnePackageTakeTurnsInsteadOfRacing)
{
    constexpr std::size_t frameCount = 8;
    addNoisyFrames(frameCount, "noise");
    const auto package = folder("Shared.vorrind");
    save(package);

    // Each instance has other pictures under the same names; the second copies them in the
    // opposite order, so two saves that overlap leave some frames of each.
    auto contents = packageContents(package, state);
    ASSERT_TRUE(contents.ok());
    const auto picturesOf = [&](const std::string& instance) {
        auto own = contents.value();
        for (auto& frame : own.frames)
            frame.source = writeNoisyImage(folder(instance) / frame.fileName);
        return own;
    };
    const auto first = picturesOf("first");
    auto second = picturesOf("second");
    // Reversed, the two writers would leave frames of both if their copies overlapped.
    std::ranges::reverse(second.frames);
    // Retries after 1 ms while the package is held elsewhere. Any other failure is printed and
    // exits 1.
    const auto saveOnceHeldOrNot = [](const PackageContents& own) {
        for (;;) {
            const auto outcome = writePackage(own);
            if (outcome.result.ok()) return 0;
            if (outcome.result.error().description.find(heldElsewhere) == std::string::npos) {
                std::cerr << outcome.result.error().description << '\n';
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    // The second instance starts saving once the first has put its first frame in place.
    const pid_t firstSaver = ::fork();
    if (firstSaver == 0) ::_exit(saveOnceHeldOrNot(first));
    // The first frame's bytes are read once here; the lambda then compares the package copy
    // against them.
    const auto placedByFirst = [&, picture = readText(first.frames.front().source)] {
        return readText(package / "images" / first.frames.front().fileName) == picture;
    };
    int firstStatus = 0;
    bool firstEnded = false;
    // Polls until the first instance has placed its first frame or has already finished.
    while (!firstEnded && !placedByFirst())
        firstEnded = ::waitpid(firstSaver, &firstStatus, WNOHANG) == firstSaver;
    const pid_t secondSaver = ::fork();
    if (secondSaver == 0) ::_exit(saveOnceHeldOrNot(second));
    // The first child may already have been reaped by the polling loop; its status is then read
    // from firstStatus.
    EXPECT_TRUE(firstEnded ? WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0 : waitForChild(firstSaver) == 0);
    EXPECT_EQ(waitForChild(secondSaver), 0);
    // The second saver waited its turn and wrote last, so every frame holds its pictures.
    for (const auto& frame : second.frames)
        EXPECT_TRUE(readText(package / "images" / frame.fileName) == readText(frame.source)) << frame.fileName;
    const auto opened = readPackage(package);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(opened.value().missingFileNames.empty());

    // While another instance holds the package, saving there or replacing it says so and changes nothing.
    const auto record = readText(package / "project.json");
    {
        // Holds the write lock for this block, standing for another instance.
        const ExclusiveFileLock otherInstance(package / hidden_names::packageWriteLock);
        ASSERT_TRUE(otherInstance.held());
        state.isDirty = true;
        EXPECT_EQ(expectSaveFailed(package),
            "Could not save project: “" + package.string() + "” " + std::string(heldElsewhere));
        // With another current path the save is a Save As replacing the package, which the lock
        // also blocks.
        state.currentProjectPath = folder("Other.vorrind");
        EXPECT_THAT(expectSaveFailed(package), HasSubstr(heldElsewhere));
        // Neither refused save left a build or a new folder behind.
        EXPECT_EQ(entriesOf(temp.path()), (std::vector<std::string> { "Shared.vorrind", "first", "noise", "second" }));
    }
    EXPECT_EQ(readText(package / "project.json"), record);
    // Once the lock is released at the end of the block, saving works again.
    save(package);
}

TEST_F(PackageWriteSafetyTest, AReplaceWithoutASwapLeavesNothingBesideAndAKilledOneIsCompletedByTheNextSaveOrOpen)
{
    // Kept for the whole test, so every save below runs with it in place.
    const SwaplessFileSystem swapless(fileSystem);
    const auto parent = folder("Saves");
    fs::create_directory(parent);
    const auto package = parent / "Dawn.vorrind";
    importImages({ "old.png" }, "first");
    save(package);
    // Clears the current path so the save is a Save As over the package. The store still holds the
    // earlier frames, so each replacement adds one frame.
    const auto replaceWith = [&](const std::string& frame) {
        state.currentProjectPath = std::nullopt;
        importImages({ frame }, frame + "-sources");
        save(package);
    };
    replaceWith("second.png");
    // An unhindered replacement leaves nothing beside the package.
    EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });
    EXPECT_EQ(entriesOf(package / "images"), (std::vector<std::string> { "old.png", "second.png" }));

    const auto longAgo = fs::file_time_type::clock::now() - staleTemporaryAge - std::chrono::seconds(1);
    const auto killedReplacingWith = [&](const std::string& frame) {
        const pid_t child = ::fork();
        // The child's saves run with `true` passed, which the test expects to end the child with
        // status 0 between renames. Reaching _exit(1) means it was not stopped there.
        if (child == 0) {
            const SwaplessFileSystem killed(fileSystem, true);
            replaceWith(frame);
            ::_exit(1);
        }
        ASSERT_EQ(waitForChild(child), 0) << "the writer was not stopped between its renames";
        // Killed between renames: the package is no longer at its path.
        ASSERT_FALSE(fs::exists(package));
        // Left for long: a sweep of stale builds must still keep the new package.
        for (const auto& name : entriesOf(parent))
            fs::last_write_time(parent / name, longAgo);
    };
    // Opening with the same fileSystem must complete the pending replacement and leave only
    // Dawn.vorrind.
    const auto opensWhole = [&](const std::vector<std::string>& frames) {
        const auto opened = readPackage(package, fileSystem);
        ASSERT_TRUE(opened.ok()) << opened.error().description;
        EXPECT_TRUE(opened.value().missingFileNames.empty());
        EXPECT_EQ(entriesOf(package / "images"), frames);
        EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });
    };

    // The replacing instance's frames are its own: the package holds them once it is whole.
    killedReplacingWith("third.png");
    // The killed replacement's frames, third.png among them, are what the completed package holds.
    opensWhole({ "old.png", "second.png", "third.png" });

    killedReplacingWith("fourth.png");
    // A save of another package beside it completes Dawn's pending replacement.
    save(parent / "Dusk.vorrind");
    // Dusk is removed so only the completed Dawn is checked.
    fs::remove_all(parent / "Dusk.vorrind");
    EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });
    opensWhole({ "fourth.png", "old.png", "second.png" });
}

} // namespace
} // namespace tl
