/*
 * Makes, parses and prints 16-byte identifiers. random draws the bytes from a per-thread engine
 * seeded once from std::random_device, then sets the version and variant bits. parse and text map
 * between the bytes and the hyphenated hex form, two digits per byte.
 */
#include "platform/Uuid.h"

#include <random>

namespace tl {
namespace {

bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::random()
{
    thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64{seed};
    }()};
    Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = engine();
        for (std::size_t j = 0; j < 8; ++j) {
            // Each 64-bit word fills eight bytes, lowest first; two words fill all sixteen.
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // Byte 6's high nibble becomes 4, the version; byte 8's top two bits become 10, the variant.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid{bytes};
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != Uuid::textLength) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        auto& byte = bytes[nibble / 2];
        // An even nibble sets the high half of the byte and an odd one ORs in the low half: "0A"
        // gives 0x0A.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return Uuid{bytes};
}

std::string Uuid::text() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(Uuid::textLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 fall at text positions 8, 13, 18 and 23, where parse
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes_[i] >> 4]);
        text.push_back(kDigits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace tl

std::size_t std::hash<tl::Uuid>::operator()(const tl::Uuid& uuid) const noexcept
{
    std::size_t value = 14695981039346656037ull;
    for (const auto byte : uuid.bytes()) {
        value = (value ^ byte) * 1099511628211ull;
    }
    return value;
}
