/*
 * Checks compactFileTypeBox, which rewrites a leading ftyp box in a byte buffer in place. Repeated
 * compatible brands are dropped and the bytes they held become a "free" box, so the buffer length
 * and the offsets of every later box stay the same. It returns false when the buffer does not
 * start with a whole ftyp box, and true without changes when nothing can be compacted.
 */
#include "engine/heic/FileTypeBox.h"

#include <gtest/gtest.h>

#include <string>

namespace tl {
namespace {

// Builds a box as a 4-byte big-endian size that counts the 8-byte header, then the type, then the
// body; a 3-byte body gives size 11.
std::vector<std::uint8_t> box(const std::string& type, const std::string& body)
{
    const auto size = static_cast<std::uint32_t>(8 + body.size());
    std::string bytes { static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
        static_cast<char>(size) };
    bytes += type + body;
    return { bytes.begin(), bytes.end() };
}

std::string text(const std::vector<std::uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

TEST(FileTypeBox, RepeatedBrandsBecomeAFreeBoxOfTheSameLength)
{
    // Major brand, zero minor version, then mif1, heic and heix each twice: 8 + 8 + 24 = 40 bytes.
    auto head = box("ftyp", std::string("heic\0\0\0\0", 8) + "mif1heicheixmif1heicheix");
    const auto rest = box("meta", "xyz");
    head.insert(head.end(), rest.begin(), rest.end());
    const std::size_t before = head.size();

    ASSERT_TRUE(compactFileTypeBox(head));
    EXPECT_EQ(head.size(), before);
    // Three brands leave an ftyp of 8 + 8 + 12 = 28 bytes; the 12 bytes freed become an 8-byte
    // free header plus 4 zero bytes at 28..39, and meta follows unchanged from 40.
    EXPECT_EQ(text(head).substr(0, 28), text(box("ftyp", std::string("heic\0\0\0\0", 8) + "mif1heicheix")));
    EXPECT_EQ(text(head).substr(28, 12), text(box("free", std::string(4, '\0'))));
    EXPECT_EQ(text(head).substr(40), text(rest));
}

TEST(FileTypeBox, LeavesWhatItCannotOrNeedNotChange)
{
    const auto unique = box("ftyp", std::string("heic\0\0\0\0", 8) + "mif1heic");
    auto copy = unique;
    EXPECT_TRUE(compactFileTypeBox(copy));
    EXPECT_EQ(copy, unique);

    // One repeated brand frees 4 bytes, too few for a box header.
    const auto oneRepeat = box("ftyp", std::string("heic\0\0\0\0", 8) + "mif1heicmif1");
    copy = oneRepeat;
    EXPECT_TRUE(compactFileTypeBox(copy));
    EXPECT_EQ(copy, oneRepeat);

    auto notFileType = box("moov", "12345678");
    // A box that is not ftyp is refused.
    EXPECT_FALSE(compactFileTypeBox(notFileType));
    auto truncated = box("ftyp", std::string("heic\0\0\0\0", 8) + "mif1");
    // The size field claims 20 bytes but only 18 remain, so the box is refused as cut short.
    truncated.resize(truncated.size() - 2);
    EXPECT_FALSE(compactFileTypeBox(truncated));
}

} // namespace
} // namespace tl
