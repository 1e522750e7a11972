/*
 * Decodes an uncompressed Windows bitmap from an ImageSource without holding the file. readLayout
 * reads the header and any palette into a Layout, and decodeBmp checks that Layout against the
 * file and the memory budget. It then reads one stored row at a time and passes it through toBgr,
 * either into the full picture or through one scratch row into a RowBandShrinker for a preview.
 * toBgr relies on the palette that readLayout filled in, so the layout must be read before any
 * row.
 */
#include "platform/ImageDecodingBmp.h"

#include "platform/ByteOrder.h"
#include "platform/DecodeBudget.h"
#include "platform/ImageDecodingBands.h"
#include "platform/ImageExtent.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace tl {
namespace {

// The info header's size field sits right after these 14 bytes, at offset 14, and decides which
// header form follows.
constexpr std::uint64_t fileHeaderBytes = 14;
constexpr std::uint32_t coreHeaderBytes = 12; // the oldest form, with 16-bit sizes and 3-byte colours

// The field of `width` bytes at `at` of a header read whole.
std::uint32_t field(std::span<const std::uint8_t> header, std::size_t at, std::size_t width)
{
    return static_cast<std::uint32_t>(readLittleEndian(header, at, width));
}

struct Layout {
    std::uint64_t pixelOffset = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::array<cv::Vec3b, 256> palette {};

    // Each stored row is padded to a whole number of 4-byte words: 3 pixels at 24 bits are 72
    // bits, (72 + 31) / 32 * 4 = 12 bytes, 9 of pixels and 3 of padding.
    std::uint64_t stride() const { return (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4; }
};

std::optional<Layout> readLayout(const ImageSource& source)
{
    std::array<std::uint8_t, 54> header {};
    // Only the file header and the 4-byte size of the info header are read at first, since the
    // header's form is not known yet.
    if (!source.read(0, std::span(header).first(fileHeaderBytes + 4))) return std::nullopt;
    const std::uint32_t infoBytes = field(header, 14, 4);
    const bool core = infoBytes == coreHeaderBytes;
    // Info headers other than the core form must be at least 40 bytes; only their first 40 bytes
    // (54 in all) are read, and any later fields are ignored.
    if (!core && (infoBytes < 40 || !source.read(0, header))) return std::nullopt;
    if (core && !source.read(0, std::span(header).first(fileHeaderBytes + coreHeaderBytes))) return std::nullopt;
    Layout layout;
    layout.pixelOffset = field(header, 10, 4);
    if (core) {
        layout.width = field(header, 18, 2);
        layout.height = field(header, 20, 2);
        layout.bitsPerPixel = static_cast<int>(field(header, 24, 2));
    } else {
        layout.width = static_cast<std::int32_t>(field(header, 18, 4));
        const auto height = static_cast<std::int32_t>(field(header, 22, 4));
        // A negative height marks rows stored top first; its magnitude is the real height.
        layout.topDown = height < 0;
        layout.height = std::abs(std::int64_t { height });
        layout.bitsPerPixel = static_cast<int>(field(header, 28, 2));
        layout.compression = field(header, 30, 4);
    }
    // Pictures above 8 bits per pixel carry their colours in the rows and have no palette to read.
    if (layout.bitsPerPixel > 8) return layout;

    const std::uint32_t used = core ? 0 : field(header, 46, 4);
    // A used-colour count of zero means the full 1 << bits entries (16 for 4 bits). The cap of 256
    // keeps the loop below within the palette array.
    const std::uint32_t colours = std::min<std::uint32_t>(used == 0 ? 1u << layout.bitsPerPixel : used, 256);
    const int entryBytes = core ? 3 : 4;
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(colours) * entryBytes);
    // The palette follows the info header directly, with 3-byte entries in the core form and
    // 4-byte entries (the fourth ignored) otherwise.
    if (!source.read(fileHeaderBytes + infoBytes, entries)) return std::nullopt;
    for (std::uint32_t i = 0; i < colours; ++i)
        layout.palette[i] = { entries[i * entryBytes], entries[i * entryBytes + 1], entries[i * entryBytes + 2] };
    return layout;
}

// Converts one stored row to BGR. Entries past the colours read stay zero, so indices beyond them
// come out black.
void toBgr(const Layout& layout, const std::uint8_t* stored, cv::Vec3b* row)
{
    const int bits = layout.bitsPerPixel;
    for (std::int64_t x = 0; x < layout.width; ++x) {
        if (bits >= 24) {
            const std::uint8_t* pixel = stored + x * (bits / 8);
            row[x] = { pixel[0], pixel[1], pixel[2] };
            continue;
        }
        const std::int64_t bit = x * bits;
        // Packed pixels start at the most significant bits: at 4 bits, x = 0 shifts by 4 (high
        // nibble) and x = 1 by 0 (low nibble).
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        row[x] = layout.palette[(stored[bit / 8] >> shift) & ((1 << bits) - 1)];
    }
}

} // namespace

bool isBmpFile(std::span<const std::uint8_t> head)
{
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

std::optional<cv::Mat> decodeBmp(const ImageSource& source, int maxLongSide, DecodeBudget& budget)
{
    const auto layout = readLayout(source);
    // An unreadable header gives an empty picture, which ends the decode. None, returned below,
    // hands compressed and bit-field bitmaps to the generic decoder.
    if (!layout) return cv::Mat();
    const int bits = layout->bitsPerPixel;
    const bool plain = layout->compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
    if (!plain) return std::nullopt;
    if (layout->width <= 0 || layout->height <= 0 || isTooLargeToDecode({ layout->width, layout->height }))
        return cv::Mat();
    const std::uint64_t stride = layout->stride();
    // The pixel offset is checked first, so the subtraction cannot wrap. Every row must lie inside
    // the file before any is read.
    if (layout->pixelOffset > source.size() || stride * layout->height > source.size() - layout->pixelOffset)
        return cv::Mat();

    const int width = static_cast<int>(layout->width);
    const int height = static_cast<int>(layout->height);
    const int factor = RowBandShrinker::factorFor(width, height, maxLongSide);
    const auto reservation
        = budget.reserve(stride + pictureBytes(width, 1, 32) + (factor == 1 ? pictureBytes(width, height, 3) : 0));
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(stride));
    cv::Mat whole;
    cv::Mat row(1, width, CV_8UC3);
    std::optional<RowBandShrinker> shrinker;
    if (factor == 1) {
        whole.create(height, width, CV_8UC3);
    } else {
        shrinker.emplace(width, height, 3, factor);
    }
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows are the default. With height 4, output row 0 reads stored row 3.
        const std::uint64_t storedRow = layout->topDown ? y : height - 1 - y;
        // A failed or short read of any row empties the whole result.
        if (!source.read(layout->pixelOffset + storedRow * stride, stored)) return cv::Mat();
        // Preview rows reuse the one scratch row, which the shrinker takes before the next row
        // overwrites it. Full rows are written in place.
        cv::Vec3b* target = shrinker ? row.ptr<cv::Vec3b>() : whole.ptr<cv::Vec3b>(y);
        toBgr(*layout, stored.data(), target);
        if (shrinker) shrinker->addRow(row.ptr());
    }
    return shrinker ? shrinker->take() : whole;
}

} // namespace tl
