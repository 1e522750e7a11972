/*
 * Compacts a file's leading ftyp box in place. It checks the header and declared size, gathers the
 * distinct four-byte compatible brands that follow the major brand and minor version, and rewrites
 * the box shorter only when at least eight bytes are freed. Those bytes become a zero-filled free
 * box, so the total length stays the same.
 */
#include "engine/heic/FileTypeBox.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tl {
namespace {

using Brand = std::array<std::uint8_t, 4>;

void writeBoxHeader(std::uint8_t* at, std::uint32_t size, const char* type)
{
    at[0] = static_cast<std::uint8_t>(size >> 24);
    at[1] = static_cast<std::uint8_t>(size >> 16);
    at[2] = static_cast<std::uint8_t>(size >> 8);
    at[3] = static_cast<std::uint8_t>(size);
    std::memcpy(at + 4, type, 4);
}

constexpr std::size_t headerSize = 8;
constexpr std::size_t fixedFields = headerSize + 8; // major brand and minor version

} // namespace

bool compactFileTypeBox(std::vector<std::uint8_t>& head)
{
    if (head.size() < fixedFields || std::memcmp(head.data() + 4, "ftyp", 4) != 0) return false;
    const std::size_t boxSize = readBigEndian(head, 0, 4);
    // The declared size must cover the fixed fields, lie within the bytes held, and leave a whole
    // number of four-byte brands.
    if (boxSize < fixedFields || boxSize > head.size() || (boxSize - fixedFields) % 4 != 0) return false;

    std::vector<Brand> brands;
    for (std::size_t at = fixedFields; at < boxSize; at += 4) {
        Brand brand;
        std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(at), 4, brand.begin());
        if (std::ranges::find(brands, brand) == brands.end()) brands.push_back(brand);
    }
    // For example, a 40-byte box listing brands A B A B A B has 2 distinct brands, so compactSize
    // is 16 + 8 = 24 and freed is 16.
    const std::size_t compactSize = fixedFields + brands.size() * 4;
    const std::size_t freed = boxSize - compactSize;
    // A `free` box needs its 8-byte header; a single repeated brand (4 bytes) is left as it is.
    if (freed < headerSize) return true;

    writeBoxHeader(head.data(), static_cast<std::uint32_t>(compactSize), "ftyp");
    for (std::size_t i = 0; i < brands.size(); ++i)
        std::copy(brands[i].begin(), brands[i].end(), head.begin() + static_cast<std::ptrdiff_t>(fixedFields + i * 4));
    // The free box's header starts right where the shortened ftyp ends, and its size is exactly
    // the bytes given up.
    writeBoxHeader(head.data() + compactSize, static_cast<std::uint32_t>(freed), "free");
    std::fill(head.begin() + static_cast<std::ptrdiff_t>(compactSize + headerSize),
        head.begin() + static_cast<std::ptrdiff_t>(boxSize), 0);
    return true;
}

} // namespace tl
