// Reads exported wallpapers with the command-line tools installed by the dependency script, which share
// nothing with our writer: heif-info and heif-convert (libheif), exiftool, and Python's plistlib.

#include "engine/heic/HeicGenerator.h"

#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell with its error output discarded and returns everything it
// printed; when the pipe cannot be opened the result is empty, the same as a command that printed
// nothing.
std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    // fread returns 0 at the end of the output or on a read error, and either one ends the loop.
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    pclose(pipe);
    return output;
}

// command -v prints a path only when the shell can find the name, so empty output counts as the
// tool not being installed.
bool haveTool(const std::string& name)
{
    return !run("command -v " + name).empty();
}

std::string quoted(const fs::path& path)
{
    // Single quotes make a scratch path with spaces reach the tool as one shell word.
    return "'" + path.string() + "'";
}

class ExternalReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test is skipped, not failed, when the encoder or any of the four tools is absent.
        if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
        for (const char* tool : { "heif-info", "heif-convert", "exiftool", "python3" })
            if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }

    WallpaperImage photo(const std::string& name, int seed, std::optional<double> altitude) const
    {
        // Writes an 80x48 synthetic photo for the seed into the scratch folder and wraps it as a
        // frame with the given altitude; a failed write is recorded but the image is still
        // returned.
        const fs::path path = scratch.path / name;
        EXPECT_TRUE(cv::imwrite(path.string(), test::syntheticPhoto(80, 48, seed)));
        return test::frameImage(path, altitude);
    }

    // The desktop property, from the XMP packet exiftool extracts, decoded by plistlib as sorted JSON.
    std::string desktopRecord(const std::string& property) const
    {
        const std::string xmp = run("exiftool -b -XMP " + quoted(output));
        const std::regex attribute("apple_desktop:" + property + "=\"([^\"]*)\"");
        std::smatch match;
        // When the attribute is absent the whole XMP packet is returned instead, so the failing
        // equality check prints what exiftool did find.
        if (!std::regex_search(xmp, match, attribute)) return "no property in: " + xmp;
        // validate=True makes Python reject any non-base64 character, and sorted keys with no
        // trailing newline make the printed JSON comparable as an exact string.
        return run("python3 -c 'import base64, json, plistlib, sys; "
                   "print(json.dumps(plistlib.loads(base64.b64decode(sys.argv[1], validate=True)), sort_keys=True), "
                   "end=\"\")' "
            + match[1].str());
    }

    // heif-info's account of the file: image lines in order and the compatible brands.
    std::vector<std::string> imageLines() const
    {
        std::vector<std::string> lines;
        const std::string info = run("heif-info " + quoted(output));
        // Matches each "image: " line up to its newline, so the lines come back in heif-info's
        // order.
        const std::regex image("image: [^\\n]*");
        for (auto it = std::sregex_iterator(info.begin(), info.end(), image); it != std::sregex_iterator(); ++it)
            lines.push_back(it->str());
        return lines;
    }

    double convertedDifference(int index, const WallpaperImage& source) const
    {
        // The index is the number heif-convert puts in each output file name, counted from 1 as
        // the tests use it.
        const cv::Mat converted = cv::imread((scratch.path / ("out-" + std::to_string(index) + ".png")).string());
        const cv::Mat expected = cv::imread(*source.sourcePath);
        // A size mismatch, including an empty Mat when a file is absent, returns 255, the largest
        // possible mean channel difference, so every "< 4" check fails.
        if (converted.size() != expected.size()) return 255;
        // The L1 norm summed over all channels, divided by pixels times 3, is the mean absolute
        // difference per 8-bit channel of the 3-channel images imread loads.
        return cv::norm(converted, expected, cv::NORM_L1) / static_cast<double>(expected.total() * 3);
    }

    test::ScratchFolder scratch;
    // Declared after scratch because it is initialised from scratch.path, and members are
    // initialised in declaration order.
    const fs::path output = scratch.path / "wallpaper.heic";
    HeicGenerator generator;
};

TEST_F(ExternalReaderTest, TimeModeReadsBackInOrderWithItsSolarTable)
{
    const std::vector<WallpaperImage> images { photo("night.png", 1, -18), photo("noon.png", 2, 61.25),
        photo("dusk.png", 3, -2) };
    ASSERT_TRUE(generator.generate(images, WallpaperMode::time, output, std::nullopt));

    // Only the first image may be marked primary and must keep the 80x48 source size.
    const auto lines = imageLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("80x48"), std::string::npos);
    EXPECT_NE(lines[0].find("primary"), std::string::npos);
    EXPECT_EQ(lines[1].find("primary"), std::string::npos);
    const std::string info = run("heif-info " + quoted(output));
    EXPECT_NE(info.find("compatible brands: mif1, heic"), std::string::npos) << info;
    // The brand list must be exactly the compacted one; the longer list would mean the repeated
    // brands were kept.
    EXPECT_EQ(info.find("heic, miaf, mif1"), std::string::npos) << "brands repeat: " << info;

    EXPECT_EQ(desktopRecord("solar"),
        R"({"si": [{"a": -18.0, "i": 0, "o": 0, "z": 54.0}, {"a": 61.25, "i": 1, "o": 1, "z": 212.5}, )"
        R"({"a": -2.0, "i": 2, "o": 0, "z": 86.0}]})");

    // Given out.png, heif-convert writes one numbered file per image, which convertedDifference
    // reads back.
    run("heif-convert " + quoted(output) + " " + quoted(scratch.path / "out.png"));
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(convertedDifference(i + 1, images[i]), 4) << "image " << i;
}

// Dark is passed first, yet the record and the decoded order show light stored as image 1 and dark
// as image 2.
TEST_F(ExternalReaderTest, AppearanceModeReadsBackLightThenDark)
{
    auto dark = photo("dark.png", 4, -30);
    auto light = photo("light.png", 5, 40);
    dark.isLight = false;
    light.isLight = true;
    ASSERT_TRUE(generator.generate({ dark, light }, WallpaperMode::appearance, output, std::nullopt));
    EXPECT_EQ(imageLines().size(), 2u);
    EXPECT_EQ(desktopRecord("apr"), R"({"d": 1, "l": 0})");
    run("heif-convert " + quoted(output) + " " + quoted(scratch.path / "out.png"));
    EXPECT_LT(convertedDifference(1, light), 4);
    EXPECT_LT(convertedDifference(2, dark), 4);
}

} // namespace
} // namespace tl
