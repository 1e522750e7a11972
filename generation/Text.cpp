/*
 * Trims, lowercases and cuts UTF-8 text, and builds bounded quotes of server replies with a secret
 * scrubbed out. quotedReplyBody refuses text that is not UTF-8 and passes the rest to
 * scrubbedQuote. scrubbedQuote asks scrubbedHead for a byte-bounded head with the secret replaced,
 * then cuts that head at an ICU grapheme boundary with prefixCharacters. The cut mark is added
 * whenever the head stopped short of the text's end or the character cut dropped something.
 */
#include "generation/Text.h"

#include "platform/Text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace tl::text {
namespace {

bool isSpaceOrBreak(UChar32 c)
{
    return u_isUWhiteSpace(c) || c == 0x85;
}

// These let unique_ptr close the ICU handles on every early return in prefixCharacters.
struct BreakDeleter {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextDeleter {
    void operator()(UText* text) const { utext_close(text); }
};

// More bytes than any quoted number of characters takes, however many marks they carry.
constexpr std::size_t kLongestCharacterBytes = 32;

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The text's first `longest` bytes (fewer rather than ending inside a character) with `secret`
// scrubbed, replaced whole even where it runs past them; and whether that is the whole text.
std::pair<std::string, bool> scrubbedHead(std::string_view text, std::string_view secret, std::size_t longest)
{
    // The search window runs secret.size() past the limit, so a secret that starts before the
    // limit but ends after it is still found and replaced whole.
    const auto searched = text.substr(0, longest + secret.size());
    std::string head;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto found = secret.empty() ? std::string_view::npos : searched.find(secret, at);
        // Only matches that start before the limit are replaced. Example: longest 10 and a 3-byte
        // secret at 8: the head gets the bytes before it and REDACTED, and at becomes 11. The next
        // pass finds no match, and end is max(11, 10), so nothing more is copied.
        if (found < longest) {
            head += text.substr(at, found - at);
            head += "REDACTED";
            at = found + secret.size();
            continue;
        }
        auto end = std::min(text.size(), std::max(at, longest));
        // While the byte at end continues a character, end steps back, so the head ends before
        // that character rather than inside it.
        while (end > at && end < text.size() && isContinuationByte(text[end]))
            --end;
        head += text.substr(at, end - at);
        at = end;
        break;
    }
    return { std::move(head), at >= text.size() };
}

} // namespace

std::string_view trimmed(std::string_view text)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    auto start = std::int32_t { 0 };
    auto end = static_cast<std::int32_t>(text.size());
    while (start < end) {
        std::int32_t next = start;
        UChar32 c;
        // U8_NEXT gives a negative code point for a malformed sequence; trimming stops there, so
        // invalid bytes are kept.
        U8_NEXT(data, next, end, c);
        if (c < 0 || !isSpaceOrBreak(c)) break;
        start = next;
    }
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(data, start, previous, c);
        if (c < 0 || !isSpaceOrBreak(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string lowercased(std::string_view text)
{
    std::string lowered(text);
    std::ranges::transform(
        lowered, lowered.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

std::string_view prefixCharacters(std::string_view text, std::size_t count)
{
    // Every character takes at least one byte, so a text of at most count bytes has at most count
    // characters and is returned without ICU.
    if (text.size() <= count) return text;
    if (!isValidUtf8(text)) return text.substr(0, count);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextDeleter> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    std::unique_ptr<UBreakIterator, BreakDeleter> breaks(ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status));
    if (U_FAILURE(status)) return text.substr(0, count);
    ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) return text.substr(0, count);
    std::int32_t boundary = ubrk_first(breaks.get());
    for (std::size_t taken = 0; taken < count && boundary != UBRK_DONE; ++taken) {
        const std::int32_t next = ubrk_next(breaks.get());
        // The text ran out before count characters, so it is returned whole.
        if (next == UBRK_DONE) return text;
        boundary = next;
    }
    // boundary is a byte offset. With count 1, "e" followed by a combining accent gives 3, which
    // keeps the accent with its letter.
    return text.substr(0, static_cast<std::size_t>(boundary));
}

std::string scrubbedQuote(
    std::string_view text, std::string_view secret, std::size_t characters, std::string_view cutMark)
{
    // With 4096 characters, scrubbedHead keeps at most 131072 bytes of the original text.
    auto [head, whole] = scrubbedHead(text, secret, characters * kLongestCharacterBytes);
    const std::string_view quoted = prefixCharacters(head, characters);
    // The head is returned as it is only when it reached the text's end and the character cut kept
    // all of it.
    if (whole && quoted.size() == head.size()) return std::move(head);
    return std::string(quoted) + std::string(cutMark);
}

std::optional<std::string> quotedReplyBody(std::string_view body, std::string_view secret)
{
    constexpr std::size_t longestQuote = 4096;
    if (!isValidUtf8(body)) return std::nullopt;
    return scrubbedQuote(body, secret, longestQuote, "… (cut)");
}

} // namespace tl::text
