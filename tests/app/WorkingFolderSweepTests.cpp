// The one sweep the window and the command line both run at their start: every kind of working
// folder this program leaves in the temporary folder, removed only on its own marker's word.

#include "app/WorkingFolderSweep.h"
#include "app/package/ImportFolder.h"
#include "engine/preprocess/ExportWorkingFolder.h"
#include "platform/Uuid.h"

#include "support/ChildOutput.h"
#include "support/PackageFolders.h"
#include "support/TemporaryFolderSetting.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// A folder of `kind` as a run that was killed leaves it: made by a child process that ends without
// removing it, so its marker is whole and no one holds it. Empty when the child could not make one.
fs::path leftByAnEndedRun(const fs::path& parent, const OwnedFolderKind& kind)
{
    return test::outputOfChild([&](int output) {
        auto made = OwnedTemporaryFolder::makeIn(parent, kind);
        const std::string path = made ? made.value().path().string() : std::string();
        ::_exit(::write(output, path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1);
    }).value_or(fs::path());
}

// A folder named as `kind` names its own, with a file under `marker` as `plant` leaves it.
fs::path plantedFolder(const fs::path& parent, const OwnedFolderKind& kind, std::string_view marker,
    const std::function<void(const fs::path&)>& plant)
{
    const fs::path folder = parent / (std::string(kind.namePrefix) + Uuid::random().text());
    fs::create_directory(folder);
    plant(folder / marker);
    return folder;
}

// Whatever started the sweep, the window or the command line, the same leftovers of each kind meet
// the same fate: a folder whose run ended goes; one a run holds, one without the kind's marker, one
// whose marker is another kind's, a link, a pipe or not this program's text, and a link of the
// kind's name to a folder elsewhere all stay, whatever their name and age.
TEST(WorkingFolderSweepTest, RemovesFoldersOfEndedRunsOfEveryKindOnTheirOwnMarkersAlone)
{
    const test::ScratchFolder scratch;
    const test::TemporaryFolderSetting temporary(scratch.path);
    const fs::path outside = scratch.path / "outside";
    fs::create_directory(outside);

    struct Leftover {
        std::string what;
        fs::path path;
        bool removed;
    };
    std::vector<Leftover> leftovers;
    std::vector<OwnedTemporaryFolder> held;
    for (const OwnedFolderKind* kind : { &importFolderKind, &exportWorkingFolderKind }) {
        const OwnedFolderKind& other = kind == &importFolderKind ? exportWorkingFolderKind : importFolderKind;
        const auto ownText = [](const OwnedFolderKind& of) { return std::string(of.markerFirstLine) + "1\n"; };
        const auto add = [&](const std::string& what, const fs::path& path, bool removed) {
            leftovers.push_back({ std::string(kind->namePrefix) + " " + what, path, removed });
        };

        add("left by a run that ended", leftByAnEndedRun(scratch.path, *kind), true);
        auto live = OwnedTemporaryFolder::makeIn(scratch.path, *kind);
        ASSERT_TRUE(live.ok()) << live.error().message();
        held.push_back(std::move(live).value());
        add("held by a running owner", held.back().path(), false);
        add("without a marker", plantedFolder(scratch.path, *kind, kind->markerName, [](const fs::path&) {}), false);
        add("with a marker of other text",
            plantedFolder(scratch.path, *kind, kind->markerName,
                [](const fs::path& marker) { test::writeBytes(marker, "something else\n"); }),
            false);
        add("with the other kind's marker",
            plantedFolder(scratch.path, *kind, other.markerName,
                [&](const fs::path& marker) { test::writeBytes(marker, ownText(other)); }),
            false);
        add("with a link as its marker",
            plantedFolder(scratch.path, *kind, kind->markerName,
                [&](const fs::path& marker) {
                    const fs::path target = outside / ("marker-" + Uuid::random().text());
                    test::writeBytes(target, ownText(*kind));
                    fs::create_symlink(target, marker);
                }),
            false);
        add("with a pipe as its marker",
            plantedFolder(scratch.path, *kind, kind->markerName,
                [](const fs::path& marker) { ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0); }),
            false);
        const fs::path endedElsewhere = leftByAnEndedRun(outside, *kind);
        ASSERT_FALSE(endedElsewhere.empty());
        const fs::path link = scratch.path / (std::string(kind->namePrefix) + Uuid::random().text());
        fs::create_directory_symlink(endedElsewhere, link);
        add("linked to a folder elsewhere whose run ended", link, false);
    }
    // Each holds a frame and was last touched a month ago.
    for (const Leftover& leftover : leftovers) {
        ASSERT_FALSE(leftover.path.empty()) << leftover.what;
        test::writeBytes(leftover.path / "Day-01.png", "a frame");
        fs::last_write_time(leftover.path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    }

    sweepAbandonedWorkingFolders();

    for (const Leftover& leftover : leftovers) {
        std::error_code error;
        EXPECT_EQ(fs::exists(fs::symlink_status(leftover.path, error)), !leftover.removed) << leftover.what;
        if (!leftover.removed) {
            EXPECT_EQ(test::readBytes(leftover.path / "Day-01.png"), "a frame") << leftover.what;
        }
    }
}

} // namespace
} // namespace tl
