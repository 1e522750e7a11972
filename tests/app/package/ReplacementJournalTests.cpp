#include "app/package/ReplacementRecovery.h"
#include "platform/FileLock.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "support/PackageFolders.h"
#include "support/ProjectFixture.h"

#include <gmock/gmock.h>

#include <cinttypes>
#include <cstdio>

namespace tl {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::readText;
using testing::SwaplessFileSystem;
using testing::writeText;

constexpr std::string_view leftAlone = "Left alone a replacement journal";

std::string leftoverName(std::string_view mark)
{
    return ".tidelumine-" + Uuid::random().text() + std::string(mark);
}

// FNV-1a in sixteen hexadecimal digits, as journals hash records and themselves.
std::string hashText(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes)
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, hash);
    return digits;
}

// A journal as the writer lays it out, with two records' hashes after the names, its checksum
// right or spoilt.
std::string journalText(const std::vector<std::string>& names, bool rightChecksum = true,
    const std::pair<std::string, std::string>& records = { "0123456789abcdef", "fedcba9876543210" },
    std::string_view format = "Tidelumine replacement journal 2\n")
{
    std::string text(format);
    for (const auto& name : names)
        text += name + '\0';
    text += records.first + '\0' + records.second + '\0';
    const std::string checksum = hashText(text);
    return text + (rightChecksum ? checksum : hashText(checksum)) + '\n';
}

class ReplacementJournalTest : public testing::ProjectTest {
protected:
    ReplacementJournalTest() { fs::create_directories(parent); }

    void writePackage(const fs::path& folder, const std::string& frame)
    {
        testing::writeTestImage(folder / "images" / frame);
        writeText(folder / "project.json",
            R"({"version":"1.0","mode":"time","images":[{"id":")" + Uuid::random().text() + R"(","fileName":")" + frame
                + R"(","isTween":false}]})");
    }

    // Replaces `package` on a file system without a swap where both renames onto it fail: the
    // save fails and leaves the old package aside, the new build and their journal.
    void failToReplace(const std::string& newFrame)
    {
        SwaplessFileSystem failing(fileSystem);
        failing.failRenamesOnto(package);
        state.currentProjectPath = std::nullopt;
        state.images.set({});
        importImages({ newFrame });
        dialogs.answerAlert(0);
        EXPECT_FALSE(saveProject(package));
        ASSERT_FALSE(dialogs.alerts.empty());
        EXPECT_EQ(dialogs.alerts.back().message, "Save Failed");
    }

    const fs::path parent = folder("Saves");
    const fs::path package = parent / "Dawn.vorrind";

    // The package saved once, then a replacement of it left halfway by failing renames.
    void leaveReplacementHalfway()
    {
        importImages({ "old.png" });
        ASSERT_TRUE(saveProject(package));
        failToReplace("new.png");
    }

    std::vector<std::string> leftoversIn(const fs::path& folder, std::string_view mark)
    {
        std::vector<std::string> found;
        for (const auto& name : entriesOf(folder))
            if (name.ends_with(mark)) found.push_back(name);
        return found;
    }
};

// Journals found in a folder that this program did not write as they are, or that name anything
// but its own packages, builds and asides: opening or saving any package there moves nothing.
TEST_F(ReplacementJournalTest, AJournalItDidNotWriteMovesAndRemovesNothing)
{
    const std::string build = ".tidelumine-" + Uuid::random().text() + ".tmp.vorrind";
    const std::string aside = leftoverName(".replaced");
    fs::create_directories(parent / "Photos");
    writeText(parent / "Photos" / "holiday.jpg", "a holiday");
    writePackage(parent / build, "planted.png");
    writePackage(parent / "Dawn.vorrind", "dawn.png");
    writeText(parent / "notes.vorrind", "a file");
    fs::create_directory_symlink(parent / "Photos", parent / "Linked.vorrind");
    const std::string plantedBuild = ".tidelumine-" + Uuid::random().text() + ".tmp.vorrind";
    fs::create_directories(parent / plantedBuild / "images");

    // The hashes of the records there, so that only the check of each row stands in the way.
    const std::pair records { hashText(readText(parent / "Dawn.vorrind" / "project.json")),
        hashText(readText(parent / build / "project.json")) };
    const std::pair noRecord { std::string(), records.second };
    const struct {
        const char* what;
        std::string journal;
    } cases[] = {
        { "an earlier layout", std::string("Photos\0", 7) + build + '\0' + aside + '\0' },
        { "another format",
            journalText({ "Dawn.vorrind", build, aside }, true, records, "Tidelumine replacement journal 1\n") },
        { "a folder that is no package", journalText({ "Photos", build, aside }) },
        { "a file", journalText({ "notes.vorrind", build, aside }, true, noRecord) },
        { "a link", journalText({ "Linked.vorrind", build, aside }, true, noRecord) },
        { "the folder above", journalText({ "..", build, aside }) },
        { "an absolute path", journalText({ (parent / "Dawn.vorrind").string(), build, aside }) },
        { "a build of another's name", journalText({ "Dawn.vorrind", "Photos", aside }) },
        { "a build that holds no record", journalText({ "Dawn.vorrind", plantedBuild, aside }) },
        { "an aside of another's name", journalText({ "Dawn.vorrind", build, "Photos" }) },
        { "a spoilt checksum", journalText({ "Dawn.vorrind", build, aside }, false, records) },
        { "too few names", journalText({ "Dawn.vorrind", build }) },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto journal = parent / leftoverName(".replacing");
        writeText(journal, row.journal);
        const auto before = entriesOf(parent);
        const auto dawnRecord = readText(parent / "Dawn.vorrind" / "project.json");

        EXPECT_FALSE(readPackage(parent / "Missing.vorrind").ok());
        ASSERT_TRUE(readPackage(parent / "Dawn.vorrind").ok());
        removeStalePackageBuilds(parent);

        EXPECT_EQ(entriesOf(parent), before);
        EXPECT_EQ(readText(parent / "Photos" / "holiday.jpg"), "a holiday");
        EXPECT_EQ(entriesOf(parent / "Photos"), std::vector<std::string> { "holiday.jpg" });
        EXPECT_EQ(readText(parent / "Dawn.vorrind" / "project.json"), dawnRecord);
        EXPECT_TRUE(fs::exists(parent / build / "images" / "planted.png"));
        EXPECT_TRUE(logs.anyStartsWith(std::string(leftAlone)));
        fs::remove(journal);
    }
}

// Both renames onto the package fail: the save says so, deletes neither copy, and the next open
// there completes the replacement with the newer one.
TEST_F(ReplacementJournalTest, AFailedRestoreKeepsBothCopiesForTheNextOpenToSettle)
{
    leaveReplacementHalfway();

    EXPECT_FALSE(fs::exists(package));
    ASSERT_EQ(leftoversIn(parent, ".replacing").size(), 1u);
    const auto asides = leftoversIn(parent, ".replaced");
    const auto builds = leftoversIn(parent, ".tmp.vorrind");
    ASSERT_EQ(asides.size(), 1u);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_TRUE(fs::exists(parent / asides[0] / "images" / "old.png"));
    EXPECT_TRUE(fs::exists(parent / builds[0] / "images" / "new.png"));

    const auto opened = readPackage(package);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    ASSERT_EQ(opened.value().project.images.size(), 1u);
    EXPECT_EQ(opened.value().project.images[0].fileName, "new.png");
    EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });
}

// A replacement whose build another instance still holds is not touched until it lets go.
TEST_F(ReplacementJournalTest, AReplacementStillLockedIsLeftUntilItsWriterLetsGo)
{
    leaveReplacementHalfway();
    const auto left = entriesOf(parent);
    {
        const ExclusiveFileLock writer(
            parent / leftoversIn(parent, ".tmp.vorrind").at(0) / hidden_names::packageWriteLock);
        ASSERT_TRUE(writer.held());
        EXPECT_FALSE(readPackage(package).ok());
        EXPECT_EQ(entriesOf(parent), left);
    }
    EXPECT_TRUE(readPackage(package).ok());
    EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });
}

// The sweep of builds a killed Save As left removes only old, unlocked builds that no journal awaits.
TEST_F(ReplacementJournalTest, TheSweepRemovesOnlyOldUnlockedBuildsNoJournalAwaits)
{
    leaveReplacementHalfway();
    const auto awaited = entriesOf(parent);

    const auto build = [&](const std::string& frame) {
        const std::string name = ".tidelumine-" + Uuid::random().text() + ".tmp.vorrind";
        writePackage(parent / name, frame);
        return name;
    };
    const auto killedLongAgo = build("killed.png");
    const auto lockedLongAgo = build("locked.png");
    const auto young = build("young.png");
    // An aside of an earlier version that holds more than its lock, and a link of a build's name,
    // are no leftovers of a save.
    const auto asideWithMore = leftoverName(".replaced");
    writeText(parent / asideWithMore / "mine.txt", "the user's");
    const auto linkedBuild = ".tidelumine-" + Uuid::random().text() + ".tmp.vorrind";
    fs::create_directories(parent / "Photos");
    fs::create_directory_symlink(parent / "Photos", parent / linkedBuild);
    {
        // Locked first: making its lock file touches the build.
        const ExclusiveFileLock stillBuilding(parent / lockedLongAgo / hidden_names::packageWriteLock);
        const auto longAgo = fs::file_time_type::clock::now() - staleTemporaryAge - std::chrono::seconds(1);
        for (const auto& name : entriesOf(parent))
            if (name != young) fs::last_write_time(parent / name, longAgo);
        removeStalePackageBuilds(parent);
    }
    auto expected = awaited;
    expected.insert(expected.end(), { lockedLongAgo, young, asideWithMore, linkedBuild, "Photos" });
    std::ranges::sort(expected);
    EXPECT_EQ(entriesOf(parent), expected);
    EXPECT_FALSE(fs::exists(parent / killedLongAgo));
}

// A replacement stopped before its first rename, whose package was saved again since: the journal
// no longer describes what is there, and recovery keeps both packages instead of the older build.
TEST_F(ReplacementJournalTest, RecoveryLeavesAPackageSavedSinceItsJournalAndItsBuildAlone)
{
    leaveReplacementHalfway();
    fs::rename(parent / leftoversIn(parent, ".replaced").at(0), package);
    const auto journaled = readText(package / "project.json");
    writePackage(package, "saved-later.png");
    const auto left = entriesOf(parent);

    const auto opened = readPackage(package);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    EXPECT_EQ(testing::fileNames(opened.value().project.images), std::vector<std::string> { "saved-later.png" });
    EXPECT_EQ(entriesOf(parent), left) << "the build waits beside the newer save";
    EXPECT_TRUE(logs.anyStartsWith("Left alone a replacement journal whose packages are no longer"));

    // The package as the journal knew it: the replacement is completed.
    writeText(package / "project.json", journaled);
    const auto completed = readPackage(package);
    ASSERT_TRUE(completed.ok());
    EXPECT_EQ(testing::fileNames(completed.value().project.images), std::vector<std::string> { "new.png" });
    EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });
}

// While the old package is still at its name, recovery never renames it onto an aside that is
// there, whatever that aside holds: it may be the only other copy.
TEST_F(ReplacementJournalTest, RecoveryNeverRenamesThePackageOntoAnAsideThatIsThere)
{
    leaveReplacementHalfway();
    const auto aside = parent / leftoversIn(parent, ".replaced").at(0);
    fs::rename(aside, package);
    std::vector<fs::path> renamedOnto;
    fileSystem.rename = [&, rename = fileSystem.rename](const fs::path& from, const fs::path& to, unsigned flags) {
        renamedOnto.push_back(to);
        return rename(from, to, flags);
    };
    const struct {
        const char* what;
        bool sameRecord;
    } cases[] = { { "a copy of the old package", true }, { "another package", false } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        fs::copy(package, aside, fs::copy_options::recursive);
        if (!row.sameRecord) writePackage(aside, "another.png");
        const auto asideRecord = readText(aside / "project.json");
        const auto left = entriesOf(parent);
        renamedOnto.clear();

        EXPECT_TRUE(readPackage(package, fileSystem).ok());
        EXPECT_EQ(entriesOf(parent), left);
        EXPECT_EQ(std::ranges::count(renamedOnto, aside), 0);
        EXPECT_EQ(readText(aside / "project.json"), asideRecord);
        EXPECT_THAT(readText(package / "project.json"), ::testing::HasSubstr("old.png"));
        fs::remove_all(aside);
    }
    EXPECT_TRUE(logs.anyStartsWith("Left alone a replacement journal whose packages are no longer"));
}

// The journal reaches the disk before the first rename it explains; when it cannot, nothing moves.
TEST_F(ReplacementJournalTest, TheJournalIsFlushedBeforeTheFirstRenameOrNothingMoves)
{
    importImages({ "old.png" });
    ASSERT_TRUE(saveProject(package));
    const auto record = readText(package / "project.json");

    const SwaplessFileSystem swapless(fileSystem);
    std::vector<std::string> steps;
    const auto rename = fileSystem.rename;
    fileSystem.rename = [&](const fs::path& from, const fs::path& to, unsigned flags) {
        if (flags == 0) steps.push_back("rename " + to.filename().string());
        return rename(from, to, flags);
    };
    bool flushFails = true;
    fileSystem.sync = [&](const fs::path& path) {
        const bool journalThere = !leftoversIn(parent, ".replacing").empty();
        if (path == parent && journalThere) steps.push_back("flush with journal");
        return flushFails ? std::make_error_code(std::errc::io_error) : syncFile(path);
    };
    state.currentProjectPath = std::nullopt;
    importImages({ "new.png" });
    dialogs.answerAlert(0);
    EXPECT_FALSE(saveProject(package));
    EXPECT_EQ(steps, std::vector<std::string> { "flush with journal" });
    EXPECT_EQ(readText(package / "project.json"), record);
    EXPECT_EQ(entriesOf(parent), std::vector<std::string> { "Dawn.vorrind" });

    steps.clear();
    flushFails = false;
    state.currentProjectPath = std::nullopt;
    ASSERT_TRUE(saveProject(package));
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], "flush with journal");
    EXPECT_TRUE(steps[1].starts_with("rename .tidelumine-") && steps[1].ends_with(".replaced")) << steps[1];
}

} // namespace
} // namespace tl
