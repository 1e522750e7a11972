// Files of this program's own names that anyone can plant in a package or in the user's data folder:
// none of them hangs the program, floods its memory or gets a user's file removed.

#include "app/export/PartialExportFile.h"
#include "app/package/PackageFrameLedger.h"
#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackage.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "support/PlantedFiles.h"
#include "support/ProjectFixture.h"

#include <gmock/gmock.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::Planted;

// A package this instance saved and has open, the user's own picture beside its frames.
class PlantedPackageFileTest : public testing::ProjectTest, public ::testing::WithParamInterface<Planted> {
protected:
    void SetUp() override
    {
        importImages({ "a.png" });
        ASSERT_TRUE(saveProject(package));
        testing::writeTestImage(package / "images" / "mine.png");
        fs::last_write_time(package / "images" / "mine.png",
            fs::file_time_type::clock::now() - staleTemporaryAge - std::chrono::seconds(1));
        mine = testing::readText(package / "images" / "mine.png");
    }

    // Opens the package again, then saves it; the load's failure text, none when it opened.
    std::optional<std::string> openAndSave(bool loadFails)
    {
        if (loadFails) dialogs.answerAlert(0);
        bool loaded = false;
        bool saved = false;
        testing::endsWithoutHanging([&] {
            loaded = projectIO.loadProject(package, state).ok();
            state.isDirty = true;
            saved = saveProject(package);
        });
        EXPECT_TRUE(saved);
        EXPECT_EQ(testing::readText(package / "images" / "mine.png"), mine) << "the user's file went";
        if (loaded) return std::nullopt;
        return dialogs.alerts.empty() ? std::string() : dialogs.alerts.back().informativeText;
    }

    const fs::path package = folder("Planted.vorrind");
    std::string mine;
};

TEST_P(PlantedPackageFileTest, APlantedOpenLockRefusesTheOpenWithItsName)
{
    const fs::path lock = package / hidden_names::packageOpenLock;
    ASSERT_TRUE(testing::plant(lock, GetParam()));
    // A regular file, however large, is a lock file like any other: it is never read.
    const bool refused = GetParam() != Planted::hugeFile;
    const auto failure = openAndSave(refused);
    ASSERT_EQ(failure.has_value(), refused);
    EXPECT_THAT(failure.value_or(lock.string()), HasSubstr(lock.string()));
}

// The lock that keeps two writers apart is taken on a regular file only: a planted one is never
// waited on or written through, and the save goes on as where the lock cannot be made.
TEST_P(PlantedPackageFileTest, APlantedWriteLockNeitherHangsNorStopsTheSave)
{
    const fs::path lock = package / hidden_names::packageWriteLock;
    ASSERT_TRUE(testing::plant(lock, GetParam()));
    const auto planted = fs::symlink_status(lock).type();
    EXPECT_FALSE(openAndSave(false));
    EXPECT_EQ(fs::symlink_status(lock).type(), planted);
}

TEST_P(PlantedPackageFileTest, APlantedFrameListIsNotReadAndRemovesNothing)
{
    const fs::path ledger = package / hidden_names::packageFrameLedger;
    ASSERT_TRUE(testing::plant(ledger, GetParam()));
    EXPECT_FALSE(openAndSave(false));
    EXPECT_TRUE(logs.anyStartsWith("The frame list was not read, so no frame file is removed: “" + ledger.string()));
}

TEST_P(PlantedPackageFileTest, APlantedJournalIsLeftAlone)
{
    const fs::path journal = folder(".tidelumine-" + Uuid::random().text() + ".replacing");
    ASSERT_TRUE(testing::plant(journal, GetParam()));
    EXPECT_FALSE(openAndSave(false));
    EXPECT_TRUE(logs.anyStartsWith("Left alone a replacement journal")) << journal;
    EXPECT_TRUE(readPackage(package).ok());
}

TEST_P(PlantedPackageFileTest, APlantedRecordRefusesTheOpenWithItsName)
{
    const fs::path record = package / projectRecordName;
    ASSERT_TRUE(testing::plant(record, GetParam()));
    dialogs.answerAlert(0);
    bool loaded = true;
    testing::endsWithoutHanging([&] { loaded = projectIO.loadProject(package, state).ok(); });
    EXPECT_FALSE(loaded);
    ASSERT_FALSE(dialogs.alerts.empty());
    EXPECT_THAT(dialogs.alerts.back().informativeText, HasSubstr(record.string()));
}

// The records of killed exports live in the user's data folder, where anything may be put: the next
// export into the folder neither waits on one nor reads one to its end.
TEST_P(PlantedPackageFileTest, APlantedPartialExportRecordIsPassedOver)
{
    const fs::path records = folder("partial-exports");
    fs::create_directories(records);
    const fs::path planted = records / (Uuid::random().text() + ".record");
    ASSERT_TRUE(testing::plant(planted, GetParam()));
    const fs::path wallpaper = folder("Wallpapers") / "day.heic";
    testing::writeText(wallpaper, "the user's wallpaper");
    testing::endsWithoutHanging([&] {
        const auto partial = PartialExportFile::beside(wallpaper, records);
        EXPECT_EQ(partial.path().parent_path(), wallpaper.parent_path());
    });
    EXPECT_EQ(testing::readText(wallpaper), "the user's wallpaper");
    EXPECT_TRUE(fs::exists(fs::symlink_status(planted)));
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedPackageFileTest,
    ::testing::Values(Planted::fifo, Planted::linkToDevice, Planted::hugeFile, Planted::folder), testing::plantedName);

} // namespace
} // namespace tl
