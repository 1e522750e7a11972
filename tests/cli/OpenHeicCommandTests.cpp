// open-heic and the folders it writes into: nothing there is replaced without --force, only the package is made,
// and a temporary folder that cannot be used is named.

#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackage.h"
#include "cli/Main.h"

#include "support/DynamicHeicFiles.h"
#include "support/TemporaryFolderSetting.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string err;
};

Outcome runCli(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const int status = cli::run(arguments, out, err, false,
        [] { return Result<Location, cli::CommandFailure>(cli::CommandFailure { "no location service in tests" }); });
    return { status, err.str() };
}

class OpenHeicCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
        std::vector<cv::Mat> pictures;
        for (int i = 0; i < 2; ++i)
            pictures.emplace_back(36, 64, CV_8UC3, cv::Scalar::all(60 + 90 * i));
        ASSERT_TRUE(test::writeDynamicHeic(
            pictures, heic, test::desktopElementXmp("h24", test::timeOfDayRecord({ { 0, 0.25 }, { 1, 0.75 } }))));
    }

    Outcome openHeic(const fs::path& output, bool force = false)
    {
        std::vector<std::string> arguments { "open-heic", heic.string(), output.string() };
        if (force) arguments.emplace_back("--force");
        return runCli(arguments);
    }

    test::ScratchFolder scratch;
    const fs::path heic = scratch.path / "Day.heic";
};

// What is at the output decides: anything there only with --force, a package another window has
// open never, and the other extension's package never.
TEST_F(OpenHeicCommandTest, OnlyAPackageNoWindowHasOpenIsReplaced)
{
    const fs::path photos = scratch.path / "Photos.vorrind";
    fs::create_directory(photos);
    test::writeBytes(photos / "mine.txt", "mine");
    const auto refused = openHeic(photos);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(photos.string()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(test::readBytes(photos / "mine.txt"), "mine");
    ASSERT_EQ(openHeic(photos, true).status, 0);
    EXPECT_FALSE(fs::exists(photos / "mine.txt"));
    EXPECT_TRUE(readPackage(photos).ok());

    const fs::path dawn = scratch.path / "Dawn.vorrind";
    ASSERT_EQ(openHeic(dawn).status, 0);
    const auto record = test::readBytes(dawn / "project.json");
    ASSERT_EQ(openHeic(scratch.path / "Dawn.tidelumine").status, 0);
    EXPECT_EQ(test::readBytes(dawn / "project.json"), record) << "X.tidelumine wrote over X.vorrind";
    EXPECT_TRUE(readPackage(scratch.path / "Dawn.tidelumine").ok());

    {
        const PackageOpenLock otherWindow(dawn);
        ASSERT_TRUE(otherWindow.held());
        const auto open = openHeic(dawn, true);
        EXPECT_EQ(open.status, 1);
        EXPECT_NE(open.err.find("open in another window"), std::string::npos) << open.err;
        EXPECT_EQ(test::readBytes(dawn / "project.json"), record);
    }
    EXPECT_EQ(openHeic(dawn, true).status, 0) << "no window holds it any more";
}

// A project is the user's work: one already at OUT stays as it is without --force, and with it is
// replaced whole, none of its frames left behind.
TEST_F(OpenHeicCommandTest, AnExistingProjectIsReplacedOnlyWithForce)
{
    const fs::path mine = scratch.path / "Mine.vorrind";
    fs::create_directories(mine / "images");
    test::writeBytes(mine / "project.json", R"({"version":"1.0","mode":"time","images":[]})");
    for (int i = 0; i < 7; ++i)
        test::writeBytes(mine / "images" / ("photo-" + std::to_string(i) + ".png"), "mine");
    ASSERT_TRUE(readPackage(mine).ok());
    const auto record = test::readBytes(mine / "project.json");

    const auto refused = openHeic(mine);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(mine.string()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(test::readBytes(mine / "project.json"), record);
    EXPECT_EQ(test::readBytes(mine / "images" / "photo-6.png"), "mine");

    ASSERT_EQ(openHeic(mine, true).status, 0);
    const auto opened = readPackage(mine);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value().project.images.size(), 2u);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(fs::exists(mine / "images" / ("photo-" + std::to_string(i) + ".png"))) << i;
}

// Only the package itself is made: a folder above it that is missing is named, not made.
TEST_F(OpenHeicCommandTest, AMissingFolderAboveThePackageIsNamedAndNotMade)
{
    const fs::path missing = scratch.path / "Unplugged" / "Wallpapers";
    const auto outcome = openHeic(missing / "Day.vorrind");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("“" + missing.string() + "”: No such file or directory"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(scratch.path / "Unplugged"));
}

// A temporary folder that is missing, no folder or not writable: the command names it and its
// cause and exits 1, and so does desktop, which reads a HEIC through it too.
TEST_F(OpenHeicCommandTest, AnUnusableTemporaryFolderIsNamedWithItsCause)
{
    test::writeBytes(scratch.path / "a-file", "");
    fs::create_directory(scratch.path / "read-only");
    fs::permissions(scratch.path / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    struct Row {
        fs::path folder;
        std::string cause;
    };
    std::vector<Row> rows { { scratch.path / "gone", "No such file or directory" },
        { scratch.path / "a-file", "Not a directory" } };
    // Permissions do not stop the superuser.
    if (::geteuid() != 0) rows.push_back({ scratch.path / "read-only", "Permission denied" });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder.string());
        const test::TemporaryFolderSetting temporary(row.folder);
        const std::string expected = "“" + row.folder.string() + "” cannot hold the images: " + row.cause;
        const auto opened = openHeic(scratch.path / "Out.vorrind");
        EXPECT_EQ(opened.status, 1);
        EXPECT_NE(opened.err.find(expected), std::string::npos) << opened.err;
        EXPECT_FALSE(fs::exists(scratch.path / "Out.vorrind"));
        const auto desktop = runCli(
            { "desktop", heic.string(), "--gnome", (scratch.path / "gnome").string(), "--location", "52.37,4.90" });
        EXPECT_EQ(desktop.status, 1);
        EXPECT_NE(desktop.err.find(expected), std::string::npos) << desktop.err;
    }
}

} // namespace
} // namespace tl
