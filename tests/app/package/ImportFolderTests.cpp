// The folders frames of a dynamic HEIC wait in: made with a record of their own, and swept after
// their owner ended only on the word of that record.

#include "app/WorkingFolderSweep.h"
#include "app/package/ImportFolder.h"

#include "support/ChildOutput.h"
#include "support/PackageFolders.h"
#include "support/TemporaryFolderSetting.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;

// A folder as a run that was killed leaves it: made by a child process that ends without removing
// it. Empty when the child could not make one.
fs::path folderOfAnEndedRun()
{
    return test::outputOfChild([](int output) {
        auto made = ImportFolder::make();
        const std::string path = made ? made.value()->path().string() : std::string();
        ::_exit(::write(output, path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1);
    }).value_or(fs::path());
}

// The sweep at start removes what ended runs of this program left, proven by their marker and its
// released lock; a folder a running owner holds, and anything without this program's marker, stay
// whatever their name and age.
TEST(ImportFolderTest, TheSweepRemovesOnlyFoldersOfEndedRunsByTheirOwnRecord)
{
    const test::ScratchFolder scratch;
    const test::TemporaryFolderSetting temporary(scratch.path);

    const fs::path ended = folderOfAnEndedRun();
    ASSERT_FALSE(ended.empty());
    test::writeBytes(ended / "Day-01.png", "a frame");
    auto held = ImportFolder::make();
    ASSERT_TRUE(held.ok()) << held.error().message;
    test::writeBytes(held.value()->path() / "Day-01.png", "a frame still shown");

    const auto plant = [&](const std::string& name, const std::function<void(const fs::path&)>& marker) {
        const fs::path folder = scratch.path / ("TidelumineImport-" + name);
        fs::create_directory(folder);
        test::writeBytes(folder / "photo.png", "someone's");
        marker(folder / ".tidelumine-import");
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
        return folder.filename().string();
    };
    std::vector<std::string> kept {
        held.value()->path().filename().string(),
        plant("no-marker", [](const fs::path&) {}),
        plant("foreign-marker", [](const fs::path& marker) { test::writeBytes(marker, "something else\n"); }),
        plant("linked-marker",
            [&](const fs::path& marker) {
                test::writeBytes(scratch.path / "elsewhere", "Tidelumine import folder\n1\n");
                fs::create_symlink(scratch.path / "elsewhere", marker);
            }),
        plant("marker-folder", [](const fs::path& marker) { fs::create_directory(marker); }),
        "elsewhere",
    };
    std::ranges::sort(kept);

    sweepAbandonedWorkingFolders();
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_EQ(entriesOf(scratch.path), kept);
    EXPECT_EQ(test::readBytes(held.value()->path() / "Day-01.png"), "a frame still shown");

    const fs::path path = held.value()->path();
    held = ImportFolderError {};
    EXPECT_FALSE(fs::exists(path)) << "the folder goes with its object";
}

} // namespace
} // namespace tl
