#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

// A member of a reply that may carry a picture inline: as bare base64 text, or as a data
// address ("data:image/png;base64,…").
struct InlineImageMember {
    std::string_view name;
    bool dataAddress = false;
};

// A picture carried inline, decoded.
struct InlineImage {
    // A data address's text before its comma ("data:image/png;base64"); none for bare base64.
    std::optional<std::string> header;
    std::string bytes;
};

// A base64 data address's header and bytes, or nothing when it is none or decodes to nothing.
std::optional<InlineImage> decodeDataAddress(std::string_view text, bool ignoreUnknown);

// A provider's JSON reply whose pictures are decoded straight out of its body. A reply is mostly
// one long base64 text: parsed as it stands it would live as the body, as the parsed text, and as
// the decoded bytes at once. Here the text of each named member that is clean base64 is decoded
// where it lies and the JSON keeps a short stand-in for it, so the reply costs its body and its
// decoded pictures, never more, and the body is released before the constructor returns.
class ProviderReply {
public:
    ProviderReply(std::string body, std::initializer_list<InlineImageMember> imageMembers);

    // The parsed reply, or a discarded value when the body is not JSON.
    const nlohmann::json& json() const { return json_; }

    // The bytes of a member's base64 text: the ones decoded in its place (moved out, so asked
    // once), else the text's own decoding. Nothing when it does not decode or decodes to nothing.
    std::optional<std::string> takeBase64(const std::string& text, bool ignoreUnknown);
    // The header and the bytes of a member's base64 data address, the same way.
    std::optional<InlineImage> takeDataAddress(const std::string& text, bool ignoreUnknown);

private:
    InlineImage* liftedFor(const std::string& text);

    nlohmann::json json_;
    std::vector<InlineImage> lifted_;
};

} // namespace tl
