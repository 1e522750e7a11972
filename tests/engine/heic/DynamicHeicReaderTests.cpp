// Reading dynamic HEICs back: our own exports, files other makers write, and files built to hurt.

#include "engine/heic/BinaryPropertyListReader.h"
#include "engine/heic/DesktopXmp.h"
#include "engine/heic/DynamicHeicReader.h"
#include "engine/heic/DynamicHeicReaderBoxes.h"
#include "engine/heic/HeicEncoder.h"
#include "engine/heic/HeicGenerator.h"

#include "ExportTestSupport.h"
#include "support/DynamicHeicFiles.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tl {
namespace {

namespace fs = std::filesystem;
using desktop::DynamicHeicError;
using desktop::DynamicHeicReader;

// Takes the per-channel means of both images and returns the largest gap over the first three
// channels. A lossy round trip passes while a wrong frame fails. For means (10, 20, 30) and (10.5,
// 19, 30) the result is 1.0.
double meanDifference(const cv::Mat& a, const cv::Mat& b)
{
    const cv::Scalar left = cv::mean(a), right = cv::mean(b);
    return std::max({ std::abs(left[0] - right[0]), std::abs(left[1] - right[1]), std::abs(left[2] - right[2]) });
}

// Fixture for the tests that encode HEVC. Each test gets a scratch folder, a fixed output path
// inside it, and the source pictures it wrote. The pictures keep the order they were written in,
// so index i can be compared with decoded image i.
class DynamicHeicReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an encoder no file can be exported or written, so every test of this fixture is
        // skipped rather than failed.
        if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
    }

    // Writes a seeded synthetic picture into the scratch folder and wraps it as a wallpaper frame.
    // When an altitude is given, frameImage also sets the azimuth to altitude * 2 + 90, so a test
    // overrides the azimuth only where it needs a particular value.
    WallpaperImage photo(const std::string& name, int seed, std::optional<double> altitude)
    {
        const fs::path path = scratch.path / name;
        pictures.push_back(test::syntheticPhoto(64, 48, seed));
        // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_TRUE(cv::imwrite(path.string(), pictures.back()));
        return test::frameImage(path, altitude);
    }

    // Turns a refusal into an exception that carries the error's message, so the test stops with
    // that text. Tests that expect a refusal call DynamicHeicReader::open directly instead.
    DynamicHeicReader open() const
    {
        auto reader = DynamicHeicReader::open(output);
        if (!reader) throw std::runtime_error(reader.error().message());
        return std::move(reader).value();
    }

    test::ScratchFolder scratch;
    // Declared after scratch, and members are initialised in declaration order, so scratch.path
    // already exists when this path is built.
    const fs::path output = scratch.path / "wallpaper.heic";
    std::vector<cv::Mat> pictures;
};

TEST_F(DynamicHeicReaderTest, ExportedSolarWallpaperReadsBackItsFramesAndPositions)
{
    // The altitudes carry more digits than the 1e-6 checks below, so positions must survive at
    // full precision. The second azimuth is set just under 360, so a value wrapped to 0 or rounded
    // to 360 would fail.
    std::vector<WallpaperImage> images { photo("a.png", 1, -12.3456789), photo("b.png", 2, 0.000001),
        photo("c.png", 3, 61.987654321) };
    images[1].azimuth = 359.9999999;
    images[2].isLight = false; // a flag that disagrees with the altitude survives
    ASSERT_TRUE(HeicGenerator().generate(images, WallpaperMode::time, output, std::nullopt));

    const DynamicHeicReader reader = open();
    // Here frames line up one to one with images, so frame i must name image i and hold image i's
    // sun position.
    ASSERT_EQ(reader.wallpaper().imageCount, 3u);
    const auto* schedule = std::get_if<desktop::SolarSchedule>(&reader.wallpaper().layout);
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(schedule->frames[i].imageIndex, i);
        EXPECT_NEAR(schedule->frames[i].sun.altitudeDegrees, *images[i].altitude, 1e-6);
        EXPECT_NEAR(schedule->frames[i].sun.azimuthDegrees, *images[i].azimuth, 1e-6);
        const auto pixels = reader.decodeImage(i);
        ASSERT_TRUE(pixels);
        // Size is checked first, so a mismatch reads as a size error rather than as a colour
        // difference.
        EXPECT_EQ(pixels.value().size(), pictures[i].size());
        // A threshold of 1.0 on the channel means leaves room for HEVC's loss. A picture made from
        // another seed lies far outside it, because the seed shifts the first and third channels.
        EXPECT_LT(meanDifference(pixels.value(), pictures[i]), 1.0) << "image " << i;
    }
    // The third entry is false although its altitude is about 62 degrees, so what is read back is
    // the stored flag and not one derived from the altitude.
    EXPECT_EQ(reader.solarLight(), (std::vector<std::optional<bool>> { false, true, false }));
    // With three images, index 3 is the first one past the end. It is reported with its index
    // instead of being decoded.
    EXPECT_EQ(reader.decodeImage(3).error(), (DynamicHeicError { DynamicHeicError::Kind::imageNotDecoded, 3 }));
}

TEST_F(DynamicHeicReaderTest, ExportedAppearanceWallpaperNamesItsLightAndDarkImages)
{
    // Appearance mode needs no sun positions, so both photos are made without altitudes. The dark
    // picture is passed first, so the checks below show the reader follows the pair's indices
    // rather than the input order.
    std::vector<WallpaperImage> images { photo("dark.png", 4, std::nullopt), photo("light.png", 5, std::nullopt) };
    images[0].isLight = false;
    images[1].isLight = true;
    ASSERT_TRUE(HeicGenerator().generate(images, WallpaperMode::appearance, output, std::nullopt));

    const DynamicHeicReader reader = open();
    const auto* pair = std::get_if<desktop::AppearancePair>(&reader.wallpaper().layout);
    ASSERT_NE(pair, nullptr);
    // The writer puts the light image first.
    EXPECT_LT(meanDifference(reader.decodeImage(pair->lightImageIndex).value(), pictures[1]), 1.0);
    EXPECT_LT(meanDifference(reader.decodeImage(pair->darkImageIndex).value(), pictures[0]), 1.0);
}

TEST_F(DynamicHeicReaderTest, AnotherMakersTimeOfDayFileReadsEveryImageInFileOrder)
{
    // Seeds 0, 2 and 4 give three clearly different pictures, written in this order as images 0 to
    // 2.
    for (int seed = 0; seed < 3; ++seed)
        pictures.push_back(test::syntheticPhoto(64, 48, seed * 2));
    // The time-of-day record lists its images out of order, starting with image 2 at 0.75 of the
    // day. This way the schedule's order can be told apart from the file's image order.
    const std::string xmp
        = test::desktopElementXmp("h24", test::timeOfDayRecord({ { 2, 0.75 }, { 0, 0.25 }, { 1, 0.5 } }));
    ASSERT_TRUE(test::writeDynamicHeic(pictures, output, xmp));

    const DynamicHeicReader reader = open();
    const auto* schedule = std::get_if<desktop::TimeOfDaySchedule>(&reader.wallpaper().layout);
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->frames.size(), 3u);
    // The schedule keeps the record's order of entries, while decodeImage below addresses images
    // by their place in the file.
    EXPECT_EQ(schedule->frames[0].imageIndex, 2u);
    EXPECT_DOUBLE_EQ(schedule->frames[0].dayFraction, 0.75);
    EXPECT_EQ(schedule->frames[1].imageIndex, 0u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_LT(meanDifference(reader.decodeImage(i).value(), pictures[i]), 1.0) << "image " << i;
}

TEST_F(DynamicHeicReaderTest, FileWithoutDesktopMetadataOpensAsPlainImages)
{
    // Two pictures with no XMP at all. The reader still opens the file and counts the images, and
    // leaves the layout empty.
    pictures = { test::syntheticPhoto(32, 32, 1), test::syntheticPhoto(32, 32, 2) };
    ASSERT_TRUE(test::writeDynamicHeic(pictures, output, std::nullopt));
    const DynamicHeicReader reader = open();
    EXPECT_EQ(reader.wallpaper().imageCount, 2u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reader.wallpaper().layout));
}

TEST_F(DynamicHeicReaderTest, HostileMetadataIsRefusedBeforeAnyImageIsDecoded)
{
    pictures = { test::syntheticPhoto(32, 32, 1), test::syntheticPhoto(32, 32, 2) };
    // Builds each packet with desktopXmpPacket, so each case below differs from a well-formed file
    // only in the values of its record.
    const auto recordXmp
        = [](const PropertyListValue& record, std::string_view name) { return desktopXmpPacket(record, name); };
    // A one-frame solar entry with a fixed azimuth of 10, so only the image index and the altitude
    // vary between the cases.
    const auto solarEntry = [](std::int64_t image, double altitude) {
        return PropertyListValue { PropertyListDictionary {
            { "i", { image } }, { "a", { altitude } }, { "z", { 10.0 } } } };
    };
    // Two images are written, so index 2 in the first case is one past the last. Each other case
    // breaks one rule: a negative index, a NaN or 91-degree altitude, an empty table, a day
    // fraction of 1.5, a '*' that is outside the base64 alphabet, and bytes that decode but are
    // not a property list.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "image index past the file",
            recordXmp(PropertyListValue { PropertyListDictionary {
                          { "l", { std::int64_t { 0 } } }, { "d", { std::int64_t { 2 } } } } },
                "apr") },
        { "negative image index",
            recordXmp(
                PropertyListValue { PropertyListDictionary { { "si", { PropertyListArray { solarEntry(-1, 10) } } } } },
                "solar") },
        { "altitude not a number",
            recordXmp(PropertyListValue { PropertyListDictionary {
                          { "si", { PropertyListArray { solarEntry(0, std::nan("")) } } } } },
                "solar") },
        { "altitude beyond the zenith",
            recordXmp(
                PropertyListValue { PropertyListDictionary { { "si", { PropertyListArray { solarEntry(0, 91) } } } } },
                "solar") },
        { "empty table",
            recordXmp(PropertyListValue { PropertyListDictionary { { "si", { PropertyListArray {} } } } }, "solar") },
        { "time past the day", test::desktopElementXmp("h24", test::timeOfDayRecord({ { 0, 1.5 } })) },
        { "not base64", test::desktopElementXmp("apr", "YnBsaXN0MDA*") },
        { "not a property list", test::desktopElementXmp("apr", base64({ 'h', 'e', 'l', 'l', 'o' })) },
    };
    // The same output path is rewritten for each case, so every open sees only that case's file.
    for (const auto& [name, xmp] : cases) {
        ASSERT_TRUE(test::writeDynamicHeic(pictures, output, xmp));
        const auto reader = DynamicHeicReader::open(output);
        ASSERT_FALSE(reader) << name;
        // Every failing record maps to one kind and one message, whatever rule it broke.
        EXPECT_EQ(reader.error().kind, DynamicHeicError::Kind::damagedMetadata) << name;
        EXPECT_EQ(reader.error().message(), "The file's wallpaper metadata is damaged, so the file was not opened.");
    }
}

TEST_F(DynamicHeicReaderTest, MetadataThatWouldInflateToGigabytesIsRefusedBeforeItIsRead)
{
    // 96 << 20 is 96 MiB per item. With four items, the file claims 384 MiB of metadata.
    constexpr std::size_t itemBytes = std::size_t { 96 } << 20;
    ASSERT_TRUE(test::writeInflatingHeic(output, 4, itemBytes));
    // The file itself must stay under 1% of one item, about 1 MiB, so its claimed size can only be
    // reached by inflating.
    ASSERT_LT(fs::file_size(output), itemBytes / 100);
    // The open runs in a child process that reports its memory growth. The lambda returns -1 if
    // the file opened and otherwise the error kind as an integer, which is compared below.
    const auto peak = test::measureInChild([&] {
        const auto reader = DynamicHeicReader::open(output);
        return reader ? -1 : static_cast<std::int64_t>(reader.error().kind);
    });
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->result, static_cast<std::int64_t>(DynamicHeicError::Kind::oversizedMetadata));
    // Growth under 32 MiB, a third of a single item, shows that the sizes were refused before any
    // item was inflated.
    EXPECT_LT(peak->growthBytes, std::int64_t { 32 } << 20);
    EXPECT_EQ(DynamicHeicReader::open(output).error().message(),
        "The file's metadata items are larger than a wallpaper's or compressed in an unknown way, so the file was not "
        "opened.");

    // A compressed packet of wallpaper size still opens.
    ASSERT_TRUE(test::writeInflatingHeic(output, 1, 4096));
    // Written by the same helper as above, with only the item count and size changed, so the bound
    // lies between one 4 KB item and four 96 MiB items.
    EXPECT_TRUE(DynamicHeicReader::open(output));
}

// `count` images, one small frame coded once and placed again for each.
bool writeManyImages(const fs::path& path, std::size_t count)
{
    // Codes one 16×16 picture once and adds that same coded image count times, so a file of
    // hundreds of images costs a single encode.
    auto encoder = HeicEncoder::create();
    auto started = HeicEncoder::startCoding(test::syntheticPhoto(16, 16, 1), 1);
    // A failure in any step, including any addCodedImage below, makes the whole write report
    // false.
    if (!encoder || !started) return false;
    const auto coded = std::move(started).value().code();
    if (!coded) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!encoder.value().addCodedImage(coded.value())) return false;
    return bool(encoder.value().writeTo(path));
}

TEST_F(DynamicHeicReaderTest, MoreImagesThanAWallpaperUsesAreRefused)
{
    // Checks both sides of the bound: one image over largestImageCount is refused, while exactly
    // that many opens and is counted in full.
    ASSERT_TRUE(writeManyImages(output, DynamicHeicReader::largestImageCount + 1));
    const auto refused = DynamicHeicReader::open(output);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "The file holds more than 256 images, more than a wallpaper can use.");
    ASSERT_TRUE(writeManyImages(output, DynamicHeicReader::largestImageCount));
    const auto read = DynamicHeicReader::open(output);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().wallpaper().imageCount, DynamicHeicReader::largestImageCount);
}

TEST(DynamicHeicReaderFileTest, NonHeicFilesAreRefusedAsUnreadable)
{
    const test::ScratchFolder scratch;
    // Bytes that are not a HEIF file and a path that does not exist both come back as unreadable,
    // not as damaged metadata.
    test::writeBytes(scratch.path / "not.heic", "this is no picture at all");
    for (const fs::path& path : { scratch.path / "not.heic", scratch.path / "missing.heic" })
        EXPECT_EQ(DynamicHeicReader::open(path).error().kind, DynamicHeicError::Kind::unreadable) << path;
}

// Binary property lists built by hand, each breaking one rule a careless reader trusts.
std::vector<std::uint8_t> plist(std::vector<std::uint8_t> objects, std::vector<std::uint8_t> offsets,
    std::uint64_t objectCount, std::uint64_t root = 0, std::uint8_t refSize = 1)
{
    // Objects start right after the eight-byte header, so the first object's offset is 8. That is
    // why the cases below pass offsets of 8 and up.
    std::vector<std::uint8_t> bytes { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
    bytes.insert(bytes.end(), objects.begin(), objects.end());
    // The offset table begins where the objects end, and that position goes into the trailer as
    // its last field.
    const std::uint64_t table = bytes.size();
    bytes.insert(bytes.end(), offsets.begin(), offsets.end());
    // Builds the 32-byte trailer of a binary property list. It holds six unused bytes, the width
    // of each offset entry (1, so every offset is one byte and under 256), the width of an object
    // reference, and then the object count, root index and table offset.
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(1);
    bytes.push_back(refSize);
    // Each 64-bit value is written high byte first, so a count of 17 becomes seven zero bytes
    // followed by 17.
    for (const std::uint64_t value : { objectCount, root, table })
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return bytes;
}

TEST(BinaryPropertyListReaderTest, ReadsWhatTheWriterWrites)
{
    // Mixes a nested dictionary, an integer above 255, a negative integer, a fractional number and
    // 40 characters of text, so several encodings are exercised at once.
    const PropertyListValue record { PropertyListDictionary {
        { "si",
            { PropertyListArray { { PropertyListDictionary { { "i", { std::int64_t { 300 } } }, { "a", { -6.5 } } } },
                { std::int64_t { -2 } } } } },
        { "text", { std::string(40, 'x') } } } };
    const auto read = readBinaryPropertyList(serializeBinaryPropertyList(record));
    ASSERT_TRUE(read);
    // Serializes the read value again; equal bytes show that every value and its type survived the
    // round trip.
    EXPECT_EQ(serializeBinaryPropertyList(*read), serializeBinaryPropertyList(record));
}

TEST(BinaryPropertyListReaderTest, RefusesListsThatPointOutsideThemselvesOrLoop)
{
    // Offsets are single bytes and objects start at 8, so offset 10 names a second two-byte
    // object. In the trailer case, 200 lies well past the 43-byte file (8 + 2 + 1 + 32). The last
    // case has nine bytes, too few for a 32-byte trailer.
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases {
        { "array holding itself", plist({ 0xA1, 0x00 }, { 8 }, 1) },
        { "two arrays holding each other", plist({ 0xA1, 0x01, 0xA1, 0x00 }, { 8, 10 }, 2) },
        { "member past the object count", plist({ 0xA1, 0x05 }, { 8 }, 1) },
        { "offset into the trailer", plist({ 0x10, 0x01 }, { 200 }, 1) },
        { "root past the object count", plist({ 0x10, 0x01 }, { 8 }, 1, 1) },
        { "more objects than the table holds", plist({ 0x10, 0x01 }, { 8 }, 1000) },
        { "text longer than the file",
            plist({ 0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 'a' }, { 8 }, 1) },
        { "array count beyond the file", plist({ 0xAF, 0x12, 0x10, 0x00, 0x00, 0x00 }, { 8 }, 1) },
        { "dictionary key that is no text", plist({ 0xD1, 0x01, 0x01, 0x10, 0x01 }, { 8, 11 }, 2) },
        { "reference size of zero", plist({ 0xA1, 0x00 }, { 8 }, 1, 0, 0) },
        { "too short for a trailer", { 'b', 'p', 'l', 'i', 's', 't', '0', '0', 0 } },
    };
    // Each case must come back empty; a thrown exception would also fail the test.
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(readBinaryPropertyList(bytes)) << name;
}

TEST(BinaryPropertyListReaderTest, EachBoundRefusesWhatOnlyItCatches)
{
    // Object 16 lies past a one-entry offset table: read from the trailer, its offset would be the
    // count's low byte, 17, where an integer waits.
    std::vector<std::uint8_t> shortTable { 0xA1, 0x10 };
    // Pads the objects to nine bytes, so the integer that follows sits at file offset 17, the
    // header's 8 plus 9.
    shortTable.resize(9, 0);
    shortTable.insert(shortTable.end(), { 0x10, 0x07 });
    shortTable.resize(17, 0);
    // An array naming one 3 MB text twice: 6 MB of text from a 3 MB file.
    std::vector<std::uint8_t> sharedText { 0xA2, 0x01, 0x01, 0x5F, 0x12, 0x00, 0x30, 0x00, 0x00 };
    // The array takes three bytes, so the text object starts at offset 11. The file is about 3
    // MiB, but the array refers to that text twice.
    sharedText.resize(sharedText.size() + (std::size_t { 3 } << 20), 'x');
    // 40 arrays each holding the next.
    std::vector<std::uint8_t> deep, deepOffsets;
    // Array k sits at offset 8 + 2k and refers to object k + 1. Array 39 therefore points at the
    // integer, object 40, at offset 88, and every offset still fits in one byte.
    for (std::uint8_t k = 0; k < 40; ++k) {
        deepOffsets.push_back(static_cast<std::uint8_t>(8 + deep.size()));
        deep.insert(deep.end(), { 0xA1, static_cast<std::uint8_t>(k + 1) });
    }
    deepOffsets.push_back(static_cast<std::uint8_t>(8 + deep.size()));
    deep.insert(deep.end(), { 0x10, 0x07 });
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases {
        { "object past the offset table", plist(shortTable, { 8 }, 17) },
        { "one text counted for each reference", plist(sharedText, { 8, 11 }, 2) },
        { "nesting past the depth limit", plist(deep, deepOffsets, 41) },
        { "lone low surrogate", plist({ 0x61, 0xDC, 0x00 }, { 8 }, 1) },
        { "high surrogate at the end, a low one after the text", plist({ 0x61, 0xD8, 0x00, 0xDC, 0x00 }, { 8 }, 1) },
        { "high surrogate before a letter", plist({ 0x62, 0xD8, 0x00, 0x00, 0x41 }, { 8 }, 1) },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(readBinaryPropertyList(bytes)) << name;
    // A high unit followed by a low one is a valid pair, so it must come back as one four-byte
    // UTF-8 character.
    const auto pair = readBinaryPropertyList(plist({ 0x62, 0xD8, 0x3D, 0xDE, 0x00 }, { 8 }, 1));
    ASSERT_TRUE(pair);
    EXPECT_EQ(std::get<std::string>(pair->value), "\xF0\x9F\x98\x80");
}

TEST(DesktopXmpTest, Base64PaddingEndsTheText)
{
    // "QQ==" decodes to one byte. Anything after the padding, or a third '=', is refused rather
    // than ignored.
    EXPECT_EQ(desktop::decodeBase64("QQ=="), (std::vector<std::uint8_t> { 'A' }));
    EXPECT_FALSE(desktop::decodeBase64("QQ==QQ")) << "data after padding";
    EXPECT_FALSE(desktop::decodeBase64("QQ===")) << "three padding signs";
}

TEST(DynamicHeicBoxesTest, ABoxLongerThanTheFileIsNotEntered)
{
    // A meta box claiming 4 KB in a 44-byte file, its pitm inside the bytes that exist.
    std::vector<std::uint8_t> file { 0, 0, 0, 16, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 0, 0, 0x10, 0,
        'm', 'e', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 14, 'p', 'i', 't', 'm', 0, 0, 0, 0, 0, 1, 0, 0 };
    // File bytes 16 to 19 hold the meta box's size, 0x00001000 or 4096, in a 44-byte file.
    // primaryIdField must not enter the box, even though pitm lies inside the real bytes.
    EXPECT_FALSE(desktop::primaryIdField(file));
    // Rewriting bytes 18 and 19 makes the size 0x1C, or 28, which is exactly the 44 bytes less the
    // 16-byte ftyp.
    file[18] = 0;
    file[19] = 28; // the same box at its true size
    EXPECT_TRUE(desktop::primaryIdField(file));
}

TEST_F(DynamicHeicReaderTest, AnXmpPacketBeyondTheSizeLimitIsPassedOver)
{
    pictures = { test::syntheticPhoto(32, 32, 1), test::syntheticPhoto(32, 32, 2) };
    const std::string record = desktopXmpPacket(
        PropertyListValue {
            PropertyListDictionary { { "l", { std::int64_t { 0 } } }, { "d", { std::int64_t { 1 } } } } },
        "apr");
    ASSERT_TRUE(test::writeDynamicHeic(pictures, output, record));
    // The record without padding opens as an appearance pair, so the plain result below comes from
    // the packet's size alone.
    ASSERT_TRUE(std::holds_alternative<desktop::AppearancePair>(open().wallpaper().layout));
    // Appending 5 MiB of spaces leaves the record unchanged but pushes the packet past the size
    // bound. The reader then ignores the packet and opens plain images instead of refusing the
    // file.
    ASSERT_TRUE(test::writeDynamicHeic(pictures, output, record + std::string(std::size_t { 5 } << 20, ' ')));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(open().wallpaper().layout));
}

TEST(BinaryPropertyListReaderTest, RefusesSharedMembersThatUnfoldBeyondTheLimits)
{
    // Object k is an array holding object k+1 twice; the last is an integer. 20 levels of sharing stand
    // for a million values in sixty bytes.
    constexpr int levels = 20;
    std::vector<std::uint8_t> objects, offsets;
    // Object k sits at offset 8 + 3k, so the integer lands at 68 after 60 bytes of arrays.
    // Unfolded, it stands for 2^20 = 1,048,576 integers.
    for (int k = 0; k < levels; ++k) {
        offsets.push_back(static_cast<std::uint8_t>(8 + objects.size()));
        objects.insert(objects.end(), { 0xA2, static_cast<std::uint8_t>(k + 1), static_cast<std::uint8_t>(k + 1) });
    }
    offsets.push_back(static_cast<std::uint8_t>(8 + objects.size()));
    objects.insert(objects.end(), { 0x10, 0x07 });
    EXPECT_FALSE(readBinaryPropertyList(plist(objects, offsets, levels + 1)));
    // The same at a depth and breadth within the limits reads, a shared array too: the cycle check
    // refuses only an object inside itself.
    EXPECT_TRUE(readBinaryPropertyList(plist({ 0xA2, 0x01, 0x01, 0x10, 0x07 }, { 8, 11 }, 2)));
    // With offsets 8, 11 and 13, a three-byte array shares a two-byte array that holds the
    // integer.
    EXPECT_TRUE(readBinaryPropertyList(plist({ 0xA2, 0x01, 0x01, 0xA1, 0x02, 0x10, 0x07 }, { 8, 11, 13 }, 3)));
}

} // namespace
} // namespace tl

namespace tl {
namespace {

// The file's item records (meta > iinf > infe) in order, as spans of the file.
std::vector<desktop::BoxSpan> itemRecords(const std::vector<std::uint8_t>& file)
{
    std::vector<desktop::BoxSpan> records;
    const auto meta = desktop::findBox(file, 0, file.size(), "meta");
    // Adds 4 to skip meta's version and flags, because meta is a full box.
    const auto iinf = meta ? desktop::findBox(file, meta->contentStart + 4, meta->end, "iinf") : std::nullopt;
    if (!iinf) return records;
    // Skips iinf's version and flags, then its entry count, which is two bytes in version 0 and
    // four otherwise.
    std::size_t at = iinf->contentStart + 4 + (file[iinf->contentStart] == 0 ? 2 : 4);
    // Walks consecutive infe boxes until findBox finds none before iinf's end.
    while (const auto infe = desktop::findBox(file, at, iinf->end, "infe")) {
        records.push_back(*infe);
        at = infe->end;
    }
    return records;
}

// libheif takes the first record of an id, the bound the last: a file naming one item twice is
// refused instead of read two ways.
TEST_F(DynamicHeicReaderTest, AFileNamingOneItemTwiceIsRefused)
{
    // Starts from a file that opens, so the refusal below comes from the edited id alone.
    ASSERT_TRUE(test::writeInflatingHeic(output, 1, 4096));
    ASSERT_TRUE(DynamicHeicReader::open(output));
    std::ifstream in(output, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto records = itemRecords(file);
    ASSERT_GE(records.size(), 2u) << "the picture, then its XMP";
    const auto& picture = records.front();
    const auto& xmp = records.back();
    // Version 2 stores a two-byte id right after the four bytes of version and flags, so the id
    // starts at contentStart + 4.
    ASSERT_EQ(file[picture.contentStart], 2) << "version 2: a two-byte id after version and flags";
    ASSERT_EQ(file[xmp.contentStart], 2);
    // Copies the picture's id over the XMP record's id, so both records now name the same item.
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(picture.contentStart + 4), 2,
        file.begin() + static_cast<std::ptrdiff_t>(xmp.contentStart + 4));
    std::ofstream(output, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    // The in-memory box check refuses the edited bytes, and open reports the rewritten file as
    // oversized metadata.
    EXPECT_FALSE(desktop::metadataItemBytes(file));
    const auto refused = DynamicHeicReader::open(output);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, DynamicHeicError::Kind::oversizedMetadata);
}

} // namespace
} // namespace tl

namespace tl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the value big-endian in width bytes, high byte first; number(0x1234, 2) gives {0x12,
// 0x34}. Bits above the width are dropped.
Bytes number(std::uint64_t value, int width)
{
    Bytes bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Adds a terminating zero by default, as the strings of an infe record need; pass false for
// four-character box types.
Bytes text(std::string_view characters, bool ended = true)
{
    Bytes bytes(characters.begin(), characters.end());
    if (ended) bytes.push_back(0);
    return bytes;
}

Bytes box(const char* type, const Bytes& content)
{
    // The size field counts the box's own 8-byte header (4 bytes of size and 4 of type) plus the
    // content.
    return joined({ number(8 + content.size(), 4), text(type, false), content });
}

// A version 2 item record: an id, a type, no name, and for "mime" a content type and encoding.
Bytes itemRecord(std::uint32_t id, const char* type, std::string_view encoding = {})
{
    // Puts version 2 in the top byte with flags zero, then the two-byte id, a protection index of
    // 0, the four-character type and an empty name.
    Bytes content = joined({ number(2 << 24, 4), number(id, 2), number(0, 2), text(type, false), text("") });
    if (std::string_view(type) == "mime") content = joined({ content, text("application/rdf+xml"), text(encoding) });
    return box("infe", content);
}

// A version 0 item location box of 4-byte offsets and lengths, one extent an item.
Bytes itemLocations(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> lengths, int version = 0)
{
    // 0x4400 sets four-byte offsets and lengths and no base offset. A version 2 box is returned
    // with only this header and no items.
    Bytes content = joined({ number(static_cast<std::uint64_t>(version) << 24, 4), number(0x4400, 2) });
    if (version == 2) return box("iloc", content);
    // The item count is two bytes. Each item then gets its id, a construction method only in
    // version 1, data reference 0, and one extent at offset 16 with the given length.
    content = joined({ content, number(lengths.size(), 2) });
    for (const auto& [id, length] : lengths)
        content = joined({ content, number(id, 2), version == 1 ? number(0, 2) : Bytes {}, number(0, 2), number(1, 2),
            number(16, 4), number(length, 4) });
    return box("iloc", content);
}

// A file of a picture item 1 and a metadata item 2 as `records` and `locations` describe them,
// long enough for the extents below.
Bytes heicWith(const Bytes& records, const Bytes& locations, std::size_t padding = 4096)
{
    // meta's version and flags come first. pitm names item 1, and iinf declares two entries with a
    // two-byte count ahead of the records.
    const Bytes meta = box("meta",
        joined({ number(0, 4), box("pitm", joined({ number(0, 4), number(1, 2) })),
            box("iinf", joined({ number(0, 4), number(2, 2), records })), locations }));
    // The zero padding after meta gives the extents, which start at offset 16, bytes to cover. The
    // default 4096 holds the 1000-byte extent.
    return joined({ box("ftyp", text("heic\0\0\0\0mif1", false)), meta, Bytes(padding, 0) });
}

// Each check of the boxes read before libheif refuses what only it catches: a record cut short, an
// item location box of an unknown version, an encoding whose growth is unknown, an extent longer
// than the file or of length zero (to the end), and a primary-item box too short for its id.
TEST(DynamicHeicBoxesTest, EachBoundOfTheMetadataItemsHoldsOnItsOwn)
{
    const Bytes picture = itemRecord(1, "hvc1");
    const Bytes xmp = itemRecord(2, "mime");
    const auto locations = itemLocations({ { 1, 100 }, { 2, 1000 } });
    // The picture's extent is 100 bytes and the metadata's is 1000; only the mime item's 1000 is
    // counted.
    EXPECT_EQ(desktop::metadataItemBytes(heicWith(joined({ picture, xmp }), locations)), 1000u)
        << "the picture is not counted";

    // The metadata item's record stops after its version, its box followed by bytes of other boxes.
    const Bytes cut = joined({ box("infe", number(2 << 24, 4)), Bytes(16, 0) });
    EXPECT_FALSE(desktop::metadataItemBytes(heicWith(joined({ picture, cut }), locations)));

    // An iloc of version 3, laid out like version 0, must be refused for its version alone.
    EXPECT_FALSE(desktop::metadataItemBytes(heicWith(joined({ picture, xmp }), itemLocations({ { 2, 1000 } }, 3))));
    // A "br" content encoding is refused, while the "deflate" items below are counted.
    EXPECT_FALSE(desktop::metadataItemBytes(heicWith(joined({ picture, itemRecord(2, "mime", "br") }), locations)));

    const Bytes deflated = joined({ picture, itemRecord(2, "mime", "deflate") });
    const Bytes beyond = heicWith(deflated, itemLocations({ { 1, 100 }, { 2, 0xFFFFFFF0 } }));
    // The expected count scales the file's size, not the claimed 0xFFFFFFF0, so an overlong extent
    // is capped at the file.
    EXPECT_EQ(desktop::metadataItemBytes(beyond), beyond.size() * 1032) << "an extent counts at most the file";
    const Bytes toTheEnd = heicWith(deflated, itemLocations({ { 1, 100 }, { 2, 0 } }));
    // The same count as above: a zero length is measured to the end of the file.
    EXPECT_EQ(desktop::metadataItemBytes(toTheEnd), toTheEnd.size() * 1032) << "length 0 runs to the file's end";

    const Bytes shortPrimary = joined({ box("ftyp", text("heic", false)),
        box("meta", joined({ number(0, 4), box("pitm", joined({ number(0, 4), number(1, 1) })), Bytes(8, 0) })) });
    EXPECT_FALSE(desktop::primaryIdField(shortPrimary));
}

// Only an XMP packet is read as the desktop's record: the same text in another kind of metadata
// block leaves the file plain images.
TEST_F(DynamicHeicReaderTest, OnlyXmpBlocksAreReadAsTheWallpapersRecord)
{
    pictures = { test::syntheticPhoto(32, 32, 1), test::syntheticPhoto(32, 32, 2) };
    const std::string record = desktopXmpPacket(
        PropertyListValue {
            PropertyListDictionary { { "l", { std::int64_t { 0 } } }, { "d", { std::int64_t { 1 } } } } },
        "apr");
    // Writes through libheif directly, so the metadata item can carry a type other than XMP.
    const heif::Context context(heif_context_alloc());
    const heif::Encoder encoder = test::hevcEncoder(context);
    ASSERT_TRUE(encoder);
    for (const auto& picture : pictures) {
        heif_image_handle* raw = nullptr;
        const heif::Image image = test::heifImageOf(picture);
        ASSERT_EQ(
            heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &raw).code, heif_error_Ok);
        const heif::ImageHandle handle(raw);
        // Only the first picture gets the metadata. The comparison is by address, because picture
        // refers into pictures.
        if (&picture != &pictures.front()) continue;
        // A "mime" item with content type "text/plain" holds the record's text, but not as an XMP
        // block.
        ASSERT_EQ(heif_context_add_generic_metadata(
                      context.get(), raw, record.data(), static_cast<int>(record.size()), "mime", "text/plain")
                      .code,
            heif_error_Ok);
    }
    ASSERT_EQ(heif_context_write_to_file(context.get(), output.c_str()).code, heif_error_Ok);
    const auto reader = open();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reader.wallpaper().layout));
    // One past the last image is refused, and the last image decodes, so the count from the plain
    // layout is exact.
    EXPECT_FALSE(reader.decodeImage(reader.wallpaper().imageCount)) << "an image past the last";
    EXPECT_TRUE(reader.decodeImage(reader.wallpaper().imageCount - 1));
}

} // namespace
} // namespace tl
