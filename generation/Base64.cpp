/*
 * Encodes bytes to padded standard base64 and decodes it back. The reverse table gives each byte
 * its 6-bit value, or -1 if it is not in the alphabet. The whole-text decoders feed everything
 * through one `Decoder` and then call `finish`. The decoder keeps its partial group, padding count
 * and failure across `feed` calls.
 */
#include "generation/Base64.h"

#include <array>

namespace tl::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> reverseTable()
{
    std::array<int, 256> table {};
    // Any byte not in the alphabet, '=' included, maps to -1.
    table.fill(-1);
    for (std::size_t index = 0; index < kAlphabet.size(); ++index)
        table[static_cast<unsigned char>(kAlphabet[index])] = static_cast<int>(index);
    return table;
}

constexpr auto kReverse = reverseTable();

std::optional<std::string> decoded(std::string_view text, bool ignoreUnknown)
{
    std::string bytes;
    // This is only a capacity hint; the decoder appends past it if needed.
    bytes.reserve(text.size() / 4 * 3);
    Decoder decoder(bytes, ignoreUnknown);
    if (!decoder.feed(text) || !decoder.finish()) return std::nullopt;
    return bytes;
}

} // namespace

std::string encode(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < bytes.size(); index += 3) {
        const std::size_t remaining = bytes.size() - index;
        // A short final group is zero-filled; "Ma" gives 0x4D6100, which encodes as "TWE=".
        std::uint32_t group = static_cast<unsigned char>(bytes[index]) << 16;
        if (remaining > 1) group |= static_cast<unsigned char>(bytes[index + 1]) << 8;
        if (remaining > 2) group |= static_cast<unsigned char>(bytes[index + 2]);
        text.push_back(kAlphabet[(group >> 18) & 63]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(remaining > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        text.push_back(remaining > 2 ? kAlphabet[group & 63] : '=');
    }
    return text;
}

Decoder::Decoder(std::string& bytes, bool ignoreUnknown)
    : bytes_(bytes)
    , ignoreUnknown_(ignoreUnknown)
{
}

bool Decoder::feed(std::string_view text)
{
    for (const char c : text) {
        if (failed_) return false;
        const int value = kReverse[static_cast<unsigned char>(c)];
        if (value < 0 && c != '=') {
            // An unknown character fails the decode unless unknown characters are being ignored;
            // either way it adds nothing to the group.
            failed_ = !ignoreUnknown_;
            continue;
        }
        // A padded group closes the text: nothing may follow it.
        if (padding_ > 0 && filled_ == 0) {
            failed_ = true;
            continue;
        }
        if (c == '=') {
            // Padding fills only the final one or two places of a group.
            if (filled_ < 2) {
                failed_ = true;
                continue;
            }
            ++padding_;
            // A padding place adds a zero 6-bit value, so the byte positions still line up when
            // the group is complete.
            group_ <<= 6;
        } else {
            if (padding_ > 0) {
                failed_ = true;
                continue;
            }
            group_ = (group_ << 6) | static_cast<std::uint32_t>(value);
        }
        if (++filled_ < 4) continue;
        bytes_.push_back(static_cast<char>((group_ >> 16) & 0xff));
        // One padding character drops the last byte and two drop the last two; "TWE=" yields the
        // two bytes "Ma".
        if (padding_ < 2) bytes_.push_back(static_cast<char>((group_ >> 8) & 0xff));
        if (padding_ < 1) bytes_.push_back(static_cast<char>(group_ & 0xff));
        group_ = 0;
        filled_ = 0;
    }
    return !failed_;
}

std::optional<std::string> decode(std::string_view text)
{
    return decoded(text, false);
}

std::optional<std::string> decodeIgnoringUnknown(std::string_view text)
{
    return decoded(text, true);
}

std::optional<std::string> decodeImage(std::string_view text, bool ignoreUnknown)
{
    auto bytes = decoded(text, ignoreUnknown);
    // Text that decodes to no bytes is refused as an image.
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

} // namespace tl::base64
