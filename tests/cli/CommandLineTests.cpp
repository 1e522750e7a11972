// The command line: its arguments, its exit codes, and the files it writes compared with the window's.

#include "app/export/ExportChoices.h"
#include "app/export/ExportWork.h"
#include "app/package/ProjectPackage.h"
#include "cli/CommandLine.h"
#include "cli/Main.h"

#include "support/DynamicHeicFiles.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tl {
namespace {

namespace fs = std::filesystem;

// The sample project the export tests read; they expect its seven frames.
const fs::path samplePackage = fs::path(TIDELUMINE_SAMPLES_DIR) / "Seaside.vorrind";

// What one run leaves: the exit status and everything written to standard output and standard
// error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Tests never ask the real location service; this one knows no place, as on a computer without one.
Result<Location, cli::CommandFailure> unknownPlace()
{
    // Always fails, so a desktop command that needs a place and has no --location exits with this
    // reason.
    return cli::CommandFailure { "no location service here: give it with --location LATITUDE,LONGITUDE." };
}

// Runs the command line on in-memory streams; locate defaults to unknownPlace, so no test reaches
// a real location service.
Outcome runCli(const std::vector<std::string>& arguments, const cli::LocateComputer& locate = unknownPlace)
{
    std::ostringstream out, err;
    const int status = cli::run(arguments, out, err, false, locate);
    return { status, out.str(), err.str() };
}

TEST(CommandLineTest, WrongArgumentsExitWithTwoAndAUsageLine)
{
    // Each entry must be refused: missing operands, an unknown command, options without values or
    // with malformed ones, conflicting options such as --upscale with --no-upscale or --gnome with
    // --apply, a latitude past 90, a day that does not exist, numbers in hex or exponent form, a
    // zero canvas, a value joined to a plain flag, and a third operand after --.
    const std::vector<std::vector<std::string>> wrong {
        {},
        { "frobnicate" },
        { "export", "only-one.vorrind" },
        { "export", "a.vorrind", "b.heic", "--canvas" },
        { "export", "a.vorrind", "b.heic", "--canvas", "12k" },
        { "export", "a.vorrind", "b.heic", "--quality", "best" },
        { "export", "a.vorrind", "b.heic", "--upscale", "--no-upscale" },
        { "export", "a.vorrind", "b.heic", "--sharpen" },
        { "open-heic", "in.heic" },
        { "desktop", "a.vorrind" },
        { "desktop", "a.vorrind", "--gnome", "out", "--apply" },
        { "desktop", "a.vorrind", "--apply", "--location", "91,0" },
        { "desktop", "a.vorrind", "--apply", "--location", "52.3" },
        { "desktop", "a.vorrind", "--apply", "--date", "2025-02-29" },
        { "desktop", "a.vorrind", "--apply", "--location", "0x10,0" },
        { "desktop", "a.vorrind", "--apply", "--location=1e1,0" },
        { "export", "a.vorrind", "b.heic", "--canvas", "0x0" },
        { "export", "a.vorrind", "b.heic", "--dither=yes" },
        { "export", "a.vorrind", "--", "b.heic", "--dither" },
    };
    for (const auto& arguments : wrong) {
        const auto outcome = runCli(arguments);
        std::string line;
        for (const auto& argument : arguments)
            line += argument + " ";
        EXPECT_EQ(outcome.status, 2) << line;
        // The usage line follows a newline, so it comes after the error text on standard error.
        EXPECT_NE(outcome.err.find("\nusage: tidelumine-cli "), std::string::npos) << line << outcome.err;
    }
}

TEST(CommandLineTest, OptionsTakeJoinedValuesAndEndAtTwoDashes)
{
    // Values may be joined to their option with '='; after '--' even words that start with dashes
    // are operands, so '-a.vorrind' is the package, '--dither' is the output, and dither stays
    // false.
    const auto parsed = cli::parseCommandLine(
        { "export", "--canvas=160x90", "--quality=ultra", "--no-upscale", "--", "-a.vorrind", "--dither" });
    ASSERT_TRUE(parsed) << parsed.error().problem;
    const auto& command = std::get<cli::ExportCommand>(parsed.value());
    EXPECT_EQ(command.canvas, "160x90");
    EXPECT_EQ(command.quality, "ultra");
    EXPECT_FALSE(command.dither);
    EXPECT_EQ(command.package, "-a.vorrind");
    EXPECT_EQ(command.output, "--dither");

    // A joined location keeps its signs, and '+18.4' reads as 18.4.
    const auto placed = cli::parseCommandLine({ "desktop", "a.vorrind", "--apply", "--location=-33.9,+18.4" });
    ASSERT_TRUE(placed) << placed.error().problem;
    EXPECT_EQ(std::get<cli::DesktopCommand>(placed.value()).location, (Location { -33.9, 18.4 }));
}

TEST(CommandLineTest, HelpAndVersionAnswerOnStandardOutput)
{
    const auto help = runCli({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("tidelumine-cli export PACKAGE OUT.heic"), std::string::npos);
    const auto version = runCli({ "--version" });
    EXPECT_EQ(version.status, 0);
    // rfind at position 0 checks that the output starts with the program name followed by a 0.
    // version.
    EXPECT_EQ(version.out.rfind("tidelumine-cli 0.", 0), 0u) << version.out;
    // Each command's own, even among other arguments.
    const auto exportHelp = runCli({ "export", "a.vorrind", "--help" });
    EXPECT_EQ(exportHelp.status, 0);
    EXPECT_EQ(exportHelp.out.rfind("usage: tidelumine-cli export ", 0), 0u) << exportHelp.out;
    EXPECT_EQ(exportHelp.out.find("open-heic"), std::string::npos) << exportHelp.out;
}

class CommandLineExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here writes HEIC files, so each is skipped where no HEVC encoder is
        // available.
        if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
    }

    test::ScratchFolder scratch;
};

TEST_F(CommandLineExportTest, RefusedCanvasFailsWithTheSheetsOwnText)
{
    // Each canvas is first given to the window's export choices with the same custom size and no
    // upscaling; the command line must then refuse it with the same text.
    for (const std::string canvas : { "0x10", "40000x100" }) {
        HeicExportOptions typed;
        typed.canvasPreset = HeicCanvasPreset::custom;
        typed.customWidth = canvas.substr(0, canvas.find('x'));
        typed.customHeight = canvas.substr(canvas.find('x') + 1);
        typed.upscaleEnabled = false;
        Observable<HeicExportOptions> options(typed);
        ExportChoices sheet(options);
        sheet.setKeyFrameSizes({ { "frame.png", { 4480, 2520 } } });
        // The sheet's reason for the size, not its prompt to enter another.
        const auto text = sheet.refusal();
        ASSERT_TRUE(text) << canvas << " is not refused by the sheet";

        const fs::path output = scratch.path / "refused.heic";
        const auto outcome
            = runCli({ "export", samplePackage.string(), output.string(), "--canvas", canvas, "--no-upscale" });
        EXPECT_EQ(outcome.status, 2) << canvas;
        EXPECT_NE(outcome.err.find(*text), std::string::npos) << canvas << ": " << outcome.err;
        // Besides the sheet's reason, the error must also state the accepted range of sizes.
        EXPECT_NE(outcome.err.find("from 1 to 16384"), std::string::npos) << canvas << ": " << outcome.err;
        // A refused canvas must leave no output file.
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(CommandLineExportTest, ExportWritesWhatTheWindowWritesAndOpensBackAsAProject)
{
    const fs::path byCli = scratch.path / "cli.heic";
    const auto outcome
        = runCli({ "export", samplePackage.string(), byCli.string(), "--canvas", "160x90", "--no-upscale" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The progress messages on standard error reach the last of the sample's seven frames.
    EXPECT_NE(outcome.err.find("Encoded image 7/7"), std::string::npos) << outcome.err;

    // The window's export run with the options its sheet would hold for the same choices.
    auto opened = readPackage(samplePackage);
    ASSERT_TRUE(opened);
    HeicExportOptions options;
    options.canvasPreset = HeicCanvasPreset::custom;
    options.customWidth = "160";
    options.customHeight = "90";
    options.upscaleEnabled = false;
    const fs::path byWindow = scratch.path / "window.heic";
    // The same images, mode, output path and options the window would pass for these choices.
    const ExportJob job { opened.value().project.images, opened.value().project.mode, byWindow, options };
    const auto end = runExportWork(job, byWindow, engineExportServices(), {}, {}, {});
    ASSERT_EQ(end.kind, ExportEnd::Kind::succeeded) << end.message;
    // The two runs must produce byte-for-byte equal files.
    EXPECT_EQ(test::readBytes(byCli), test::readBytes(byWindow));

    const fs::path package = scratch.path / "Reopened.vorrind";
    // Reading the exported HEIC back into a package must recover all seven frames, each with its
    // sun position within 1e-6.
    const auto reopened = runCli({ "open-heic", byCli.string(), package.string() });
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    const auto project = readPackage(package);
    ASSERT_TRUE(project);
    const auto& images = project.value().project.images;
    ASSERT_EQ(images.size(), 7u);
    EXPECT_TRUE(project.value().missingFileNames.empty());
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(*images[i].altitude, *opened.value().project.images[i].altitude, 1e-6);
        EXPECT_NEAR(*images[i].azimuth, *opened.value().project.images[i].azimuth, 1e-6);
    }
}

TEST_F(CommandLineExportTest, FailuresExitWithOneAndTheReason)
{
    // A run that fails exits with 1 and an error prefixed with the program name; wrong arguments
    // exit with 2 instead.
    const auto missing = runCli({ "export", (scratch.path / "None.vorrind").string(), "out.heic" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("tidelumine-cli: ", 0), 0u) << missing.err;

    test::writeBytes(scratch.path / "fake.heic", "not a picture");
    const auto unreadable
        = runCli({ "open-heic", (scratch.path / "fake.heic").string(), (scratch.path / "Out.vorrind").string() });
    EXPECT_EQ(unreadable.status, 1);
    // The error names the file, followed by a closing curly quote.
    EXPECT_NE(unreadable.err.find("fake.heic” is not a HEIC image"), std::string::npos) << unreadable.err;
    EXPECT_FALSE(fs::exists(scratch.path / "Out.vorrind"));
}

TEST_F(CommandLineExportTest, DesktopWritesGnomesSlideshowAndPlasmasPackageFromAPackageOrItsHeic)
{
    const fs::path gnome = scratch.path / "gnome";
    // The slideshow needs times, so without --location, and with unknownPlace as the locator, the
    // run fails and names the option.
    const auto withoutPlace = runCli({ "desktop", samplePackage.string(), "--gnome", gnome.string() });
    EXPECT_EQ(withoutPlace.status, 1);
    EXPECT_NE(withoutPlace.err.find("--location"), std::string::npos) << withoutPlace.err;

    const auto slideshow = runCli({ "desktop", samplePackage.string(), "--gnome", gnome.string(), "--location",
        "52.37,4.90", "--date", "2026-06-21" });
    ASSERT_EQ(slideshow.status, 0) << slideshow.err;
    // The slideshow goes into a folder of its own inside the one named, never over it.
    const std::string xml = test::readBytes(gnome / "Seaside" / "Seaside.xml");
    EXPECT_NE(xml.find("<starttime>"), std::string::npos) << xml;
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(gnome / "Seaside"))
        pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 7u);

    // Without --location the times are this computer's, from the location service, asked once.
    int asked = 0;
    // A locator that counts its calls and returns the same place that the explicit --location run
    // used.
    const cli::LocateComputer amsterdam = [&]() -> Result<Location, cli::CommandFailure> {
        ++asked;
        return Location { 52.37, 4.90 };
    };
    const fs::path located = scratch.path / "located";
    const auto fromService
        = runCli({ "desktop", samplePackage.string(), "--gnome", located.string(), "--date", "2026-06-21" }, amsterdam);
    ASSERT_EQ(fromService.status, 0) << fromService.err;
    EXPECT_EQ(asked, 1);
    EXPECT_NE(fromService.err.find("location service"), std::string::npos) << fromService.err;
    std::string expected = xml;
    // The XML holds absolute picture paths, so the first folder is swapped for this one; beyond
    // that the files must match, so the service's place is used the same way as --location.
    for (auto at = expected.find(gnome.string()); at != std::string::npos; at = expected.find(gnome.string(), at))
        expected.replace(at, gnome.string().size(), located.string());
    EXPECT_EQ(test::readBytes(located / "Seaside" / "Seaside.xml"), expected);

    // The exported HEIC, read back, gives Plasma its brightest and darkest frames.
    const fs::path heic = scratch.path / "Seaside.heic";
    ASSERT_EQ(
        runCli({ "export", samplePackage.string(), heic.string(), "--canvas", "160x90", "--no-upscale" }).status, 0);
    const fs::path plasma = scratch.path / "plasma";
    // The input here is the exported HEIC, not the package.
    const auto package = runCli({ "desktop", heic.string(), "--plasma", plasma.string() }, amsterdam);
    ASSERT_EQ(package.status, 0) << package.err;
    // The count stays at 1: the light/dark package never asks for a place.
    EXPECT_EQ(asked, 1) << "Plasma's light/dark pair has no times to place";
    EXPECT_TRUE(fs::exists(plasma / "Seaside" / "metadata.json"));
    EXPECT_TRUE(fs::exists(plasma / "Seaside" / "contents" / "images" / "160x90.png"));
    EXPECT_TRUE(fs::exists(plasma / "Seaside" / "contents" / "images_dark" / "160x90.png"));
}

TEST_F(CommandLineExportTest, DesktopFromAHeicWhoseMetadataIsTooLargeEndsInAMessage)
{
    // Small on disk, but its metadata would inflate past anything a wallpaper holds.
    const fs::path huge = scratch.path / "huge.heic";
    // The file's metadata inflates to 96 << 20 bytes, that is 96 MiB.
    ASSERT_TRUE(test::writeInflatingHeic(huge, 1, std::size_t { 96 } << 20));
    const fs::path gnome = scratch.path / "D";
    const auto outcome = runCli({ "desktop", huge.string(), "--gnome", gnome.string() });
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("tidelumine-cli: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("huge.heic"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("metadata items are larger than a wallpaper's"), std::string::npos) << outcome.err;
    // The failed run leaves no output folder behind.
    EXPECT_FALSE(fs::exists(gnome / "huge"));
}

} // namespace
} // namespace tl
