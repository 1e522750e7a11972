/*
 * Parses binary property-list bytes: it checks the header and trailer, then decodes recursively
 * from the root object through the offset table. Each object is found by its table offset, and the
 * high nibble of its marker byte chooses its type. Containers recurse into their members through
 * references. Recursion is bounded by depth, by a count of decoded values and by a count of text
 * bytes. onPath_ marks the containers being read, so a reference back into one of them fails
 * instead of looping. Any failure anywhere gives nothing for the whole list.
 */
#include "engine/heic/BinaryPropertyListReader.h"

#include "platform/ByteOrder.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace tl {
namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

// Encodes a code point as one to four UTF-8 bytes; for example, U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    std::optional<PropertyListValue> read()
    {
        if (bytes_.size() < headerSize + trailerSize || std::memcmp(bytes_.data(), "bplist00", headerSize) != 0)
            return std::nullopt;
        // In the trailer, bytes 6 and 7 give the offset and reference widths, and eight-byte
        // fields at 8, 16 and 24 give the object count, root index and table offset.
        const std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        const std::uint64_t objectCount = readBigEndian(bytes_, trailer + 8, 8);
        const std::uint64_t root = readBigEndian(bytes_, trailer + 16, 8);
        tableOffset_ = readBigEndian(bytes_, trailer + 24, 8);
        // Widths outside 1 to 8 could not be read as 64-bit values.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        // Every object takes at least one byte between the header and the offset table.
        if (tableOffset_ < headerSize || tableOffset_ > trailer || objectCount == 0
            || objectCount > tableOffset_ - headerSize || root >= objectCount
            || objectCount > (trailer - tableOffset_) / offsetSize_)
            return std::nullopt;
        objectCount_ = objectCount;
        // One flag per object, all clear before the root is read.
        onPath_.assign(objectCount, false);
        return value(root, 0);
    }

private:
    std::optional<std::uint64_t> offsetOf(std::uint64_t object) const
    {
        // read() checked that objectCount entries fit before the trailer, so this read stays in
        // bounds for any object below objectCount_. Offsets outside the header-to-table range are
        // refused, so every marker lies in the object area.
        const std::uint64_t offset = readBigEndian(bytes_, tableOffset_ + object * offsetSize_, offsetSize_);
        if (offset < headerSize || offset >= tableOffset_) return std::nullopt;
        return offset;
    }

    // Whether `length` bytes from `at` lie before the offset table.
    bool fits(std::uint64_t at, std::uint64_t length) const
    {
        // Written as a subtraction so at plus length cannot overflow; for example, with the table
        // at 100, at 98 and length 3 fails because 3 is more than 2.
        return at <= tableOffset_ && length <= tableOffset_ - at;
    }

    // A marker's count: its low nibble, or the integer object after it when the nibble is 0xF.
    // `at` moves past the marker and the count.
    std::optional<std::uint64_t> count(std::uint64_t& at) const
    {
        const std::uint8_t low = bytes_[at] & 0x0F;
        ++at;
        if (low != 0x0F) return low;
        // After a 0xF nibble the count must be an integer object, whose marker 0x1n gives a width
        // of 2 to the n bytes.
        if (!fits(at, 1) || (bytes_[at] & 0xF0) != 0x10) return std::nullopt;
        const std::size_t width = std::size_t { 1 } << (bytes_[at] & 0x0F);
        if (width > 8 || !fits(at + 1, width)) return std::nullopt;
        const std::uint64_t value = readBigEndian(bytes_, at + 1, width);
        at += 1 + width;
        return value;
    }

    std::optional<std::uint64_t> reference(std::uint64_t at) const
    {
        const std::uint64_t object = readBigEndian(bytes_, at, refSize_);
        if (object >= objectCount_) return std::nullopt;
        return object;
    }

    // Shared members are counted each time they are reached, so a small list that unfolds hugely
    // stops at maxValues.
    bool spendValue() { return ++values_ <= readPropertyListLimits.maxValues; }
    bool spendText(std::size_t bytes)
    {
        textBytes_ += bytes;
        return textBytes_ <= readPropertyListLimits.maxTextBytes;
    }

    std::optional<PropertyListValue> value(std::uint64_t object, std::size_t depth)
    {
        // A container already on the current path means a cycle, so the whole read fails.
        if (depth > readPropertyListLimits.maxDepth || onPath_[object] || !spendValue()) return std::nullopt;
        const auto offset = offsetOf(object);
        if (!offset) return std::nullopt;
        std::uint64_t at = *offset;
        const std::uint8_t marker = bytes_[at];
        switch (marker >> 4) {
        case 0x0:
            // 0x08 is false and 0x09 is true, so the low bit gives integer 0 or 1.
            if (marker == 0x08 || marker == 0x09) return PropertyListValue { std::int64_t { marker & 1 } };
            return std::nullopt;
        case 0x1: {
            const std::size_t width = std::size_t { 1 } << (marker & 0x0F);
            // 16-byte integers hold 64-bit values in their low half.
            if (width > 16 || !fits(at + 1, width)) return std::nullopt;
            // For a 16-byte integer, skip is 8 and only the last eight bytes are read.
            const std::size_t skip = width > 8 ? width - 8 : 0;
            // Below eight bytes integers are unsigned and fit; at eight they are two's complement.
            return PropertyListValue { static_cast<std::int64_t>(readBigEndian(bytes_, at + 1 + skip, width - skip)) };
        }
        case 0x2:
        case 0x3: {
            const bool date = (marker >> 4) == 0x3;
            // Only 0x22 (a 4-byte real), 0x23 (an 8-byte real) and 0x33 (a date stored as an
            // 8-byte real) are accepted.
            if ((date && marker != 0x33) || (!date && marker != 0x22 && marker != 0x23)) return std::nullopt;
            const std::size_t width = marker == 0x22 ? 4 : 8;
            if (!fits(at + 1, width)) return std::nullopt;
            const std::uint64_t raw = readBigEndian(bytes_, at + 1, width);
            const double real
                = width == 4 ? std::bit_cast<float>(static_cast<std::uint32_t>(raw)) : std::bit_cast<double>(raw);
            return PropertyListValue { real };
        }
        case 0x5:
        case 0x6: {
            const bool utf16 = (marker >> 4) == 0x6;
            const auto length = count(at);
            // The length is bounded by the table offset before it is doubled, so the product
            // cannot overflow.
            if (!length || *length > tableOffset_ || !fits(at, *length * (utf16 ? 2 : 1))) return std::nullopt;
            const std::size_t units = static_cast<std::size_t>(*length);
            // Each UTF-16 unit is charged 3 bytes, the most UTF-8 takes for one unit; a surrogate
            // pair yields 4 bytes from two units.
            if (!spendText(utf16 ? units * 3 : units)) return std::nullopt;
            return utf16 ? utf16Text(at, units)
                         : PropertyListValue { std::string(bytes_.begin() + at, bytes_.begin() + at + units) };
        }
        case 0xA:
            return container(object, at, depth, false);
        case 0xD:
            return container(object, at, depth, true);
        default:
            return std::nullopt; // data, UIDs, sets: nothing a wallpaper record holds
        }
    }

    std::optional<PropertyListValue> utf16Text(std::uint64_t at, std::size_t units) const
    {
        std::string text;
        for (std::size_t i = 0; i < units; ++i) {
            std::uint32_t unit = static_cast<std::uint32_t>(readBigEndian(bytes_, at + 2 * i, 2));
            // A low surrogate is accepted only after a high one, and a high one only with a low
            // one following.
            if (unit >= 0xDC00 && unit < 0xE000) return std::nullopt;
            if (unit >= 0xD800 && unit < 0xDC00) {
                if (++i == units) return std::nullopt;
                const auto low = static_cast<std::uint32_t>(readBigEndian(bytes_, at + 2 * i, 2));
                if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(text, unit);
        }
        return PropertyListValue { std::move(text) };
    }

    std::optional<PropertyListValue> container(
        std::uint64_t object, std::uint64_t at, std::size_t depth, bool dictionary)
    {
        const auto members = count(at);
        // The multiplication is done only once the count is bounded by the table offset, so
        // doubling it and scaling by refSize_ cannot overflow.
        const std::uint64_t references = members && *members <= tableOffset_ ? *members * (dictionary ? 2 : 1) : 0;
        if (!members || *members > tableOffset_ || !fits(at, references * refSize_)) return std::nullopt;
        // The mark is set before the members are read and cleared by finish on every return. A
        // member shared by siblings is therefore allowed, but a container inside itself is not.
        onPath_[object] = true;
        std::optional<PropertyListValue> result;
        if (dictionary) {
            PropertyListDictionary entries;
            for (std::uint64_t i = 0; i < *members; ++i) {
                const auto key = member(at + i * refSize_, depth);
                // With 3 members, key i is reference i and its value is reference 3+i.
                const auto entry = member(at + (*members + i) * refSize_, depth);
                // A key that is not text fails the whole dictionary.
                const auto* text = key ? std::get_if<std::string>(&key->value) : nullptr;
                if (!text || !entry) return finish(object, std::nullopt);
                entries.emplace_back(*text, *entry);
            }
            result = PropertyListValue { std::move(entries) };
        } else {
            PropertyListArray array;
            for (std::uint64_t i = 0; i < *members; ++i) {
                auto entry = member(at + i * refSize_, depth);
                if (!entry) return finish(object, std::nullopt);
                array.push_back(std::move(*entry));
            }
            result = PropertyListValue { std::move(array) };
        }
        return finish(object, std::move(result));
    }

    std::optional<PropertyListValue> member(std::uint64_t referenceAt, std::size_t depth)
    {
        const auto object = reference(referenceAt);
        return object ? value(*object, depth + 1) : std::nullopt;
    }

    std::optional<PropertyListValue> finish(std::uint64_t object, std::optional<PropertyListValue> result)
    {
        // Clears the mark so later siblings may reach this container again.
        onPath_[object] = false;
        return result;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<bool> onPath_;
    std::size_t values_ = 0;
    std::size_t textBytes_ = 0;
};

} // namespace

std::optional<PropertyListValue> readBinaryPropertyList(std::span<const std::uint8_t> bytes)
{
    return Reader(bytes).read();
}

} // namespace tl
