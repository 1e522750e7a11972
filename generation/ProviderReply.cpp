#include "generation/ProviderReply.h"

#include "generation/Base64.h"
#include "generation/JsonFields.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tl {
namespace {

// A stand-in is a text no base64 or data address can be: a null character, then the index of
// the picture it stands for.
constexpr std::string_view kStandInOpening = "\"\\u0000";
constexpr std::size_t kLongestDataHeader = 256;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the string opening at `open` closes, or npos when it never does.
std::size_t closingQuote(std::string_view body, std::size_t open)
{
    for (auto at = body.find_first_of("\"\\", open + 1); at != std::string_view::npos;
         at = body.find_first_of("\"\\", at + 2)) {
        if (body[at] == '"') return at;
    }
    return std::string_view::npos;
}

// A string's raw JSON text decoded when it is clean base64 (JSON may write "/" as "\/"), behind
// a data header of plain characters for a data address. Anything else is left to the parser.
std::optional<InlineImage> decodedInPlace(std::string_view content, bool dataAddress)
{
    InlineImage image;
    if (dataAddress) {
        const auto comma = content.find(',');
        if (!content.starts_with("data:") || comma == std::string_view::npos || comma > kLongestDataHeader)
            return std::nullopt;
        const auto header = content.substr(0, comma);
        if (std::ranges::any_of(header, [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; }))
            return std::nullopt;
        image.header = std::string(header);
        content.remove_prefix(comma + 1);
    }
    image.bytes.reserve(content.size() / 4 * 3);
    base64::Decoder decoder(image.bytes, false);
    for (auto escape = content.find('\\'); escape != std::string_view::npos; escape = content.find('\\')) {
        if (!decoder.feed(content.substr(0, escape)) || content.substr(escape, 2) != "\\/") return std::nullopt;
        decoder.feed("/");
        content.remove_prefix(escape + 2);
    }
    if (!decoder.feed(content) || !decoder.finish() || image.bytes.empty()) return std::nullopt;
    return image;
}

// The stand-in for the string whose raw text is `content` when it decodes, its picture kept in
// `lifted`.
std::optional<std::string> lift(std::string_view content, bool dataAddress, std::vector<InlineImage>& lifted)
{
    std::string standIn = std::string(kStandInOpening) + std::to_string(lifted.size()) + "\"";
    if (content.size() + 2 < standIn.size()) return std::nullopt;
    auto image = decodedInPlace(content, dataAddress);
    if (!image) return std::nullopt;
    lifted.push_back(std::move(*image));
    return standIn;
}

// Walks the body's strings and puts a stand-in in place of the value of every named member that
// decodes, moving the rest of the body up behind it in the same buffer: a gap left blank would
// cost the parser a copy of its own as it reads past. Malformed text is walked as far as it goes
// and left to the parser to refuse.
void liftImages(std::string& body, std::initializer_list<InlineImageMember> members, std::vector<InlineImage>& lifted)
{
    const InlineImageMember* awaited = nullptr;
    bool valueNext = false;
    // body[0, kept) is final; body[pending, at) is still to move up to `kept`.
    std::size_t kept = 0;
    std::size_t pending = 0;
    const auto moveUp = [&](std::size_t end) {
        if (kept != pending) std::memmove(body.data() + kept, body.data() + pending, end - pending);
        kept += end - pending;
        pending = end;
    };
    for (std::size_t at = 0; at < body.size();) {
        const char c = body[at];
        if (c != '"') {
            if (c == ':') {
                valueNext = true;
            } else if (!isJsonSpace(c)) {
                valueNext = false;
            }
            ++at;
            continue;
        }
        const auto close = closingQuote(body, at);
        if (close == std::string_view::npos) break;
        const auto content = std::string_view(body).substr(at + 1, close - at - 1);
        if (!valueNext) {
            // A member's name when a colon follows.
            const auto member = std::ranges::find(members, content, &InlineImageMember::name);
            awaited = member == members.end() ? nullptr : &*member;
        } else if (awaited) {
            if (const auto standIn = lift(content, awaited->dataAddress, lifted)) {
                moveUp(at);
                std::memcpy(body.data() + kept, standIn->data(), standIn->size());
                kept += standIn->size();
                pending = close + 1;
            }
        }
        valueNext = false;
        at = close + 1;
    }
    moveUp(body.size());
    body.resize(kept);
}

} // namespace

std::optional<InlineImage> decodeDataAddress(std::string_view text, bool ignoreUnknown)
{
    const auto comma = text.find(',');
    if (!text.starts_with("data:") || comma == std::string_view::npos) return std::nullopt;
    auto bytes = base64::decodeImage(text.substr(comma + 1), ignoreUnknown);
    if (!bytes) return std::nullopt;
    return InlineImage { std::string(text.substr(0, comma)), std::move(*bytes) };
}

ProviderReply::ProviderReply(std::string body, std::initializer_list<InlineImageMember> imageMembers)
{
    liftImages(body, imageMembers, lifted_);
    json_ = json::parse(body);
    body.clear();
    body.shrink_to_fit();
}

InlineImage* ProviderReply::liftedFor(const std::string& text)
{
    if (!text.starts_with('\0')) return nullptr;
    std::size_t index = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 1, end, index);
    if (error != std::errc() || stop != end || index >= lifted_.size()) return nullptr;
    return &lifted_[index];
}

std::optional<std::string> ProviderReply::takeBase64(const std::string& text, bool ignoreUnknown)
{
    auto* image = liftedFor(text);
    if (!image) return base64::decodeImage(text, ignoreUnknown);
    if (image->header || image->bytes.empty()) return std::nullopt;
    return std::exchange(image->bytes, {});
}

std::optional<InlineImage> ProviderReply::takeDataAddress(const std::string& text, bool ignoreUnknown)
{
    auto* image = liftedFor(text);
    if (!image) return decodeDataAddress(text, ignoreUnknown);
    if (!image->header || image->bytes.empty()) return std::nullopt;
    return InlineImage { image->header, std::exchange(image->bytes, {}) };
}

} // namespace tl
