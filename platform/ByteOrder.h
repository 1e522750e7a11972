#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tl {

// The unsigned number in `width` bytes (at most eight) from `at`, most significant byte first, as
// ISO boxes, property lists and PNG chunks store their fields. The caller has checked the bytes are there.
inline std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

// The same, least significant byte first, as BMP, WebP and little-endian TIFF store theirs.
inline std::uint64_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i > 0; --i)
        value = (value << 8) | bytes[at + i - 1];
    return value;
}

} // namespace tl
