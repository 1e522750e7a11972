#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tl {

// Where an address leads: its scheme, its host (in lower case) and its port (the scheme's own
// when none is written). Two addresses of one origin may share credentials.
struct WebOrigin {
    std::string scheme;
    std::string host;
    std::string port;

    bool secure() const { return scheme == "https"; }
    friend bool operator==(const WebOrigin&, const WebOrigin&) = default;
};

// The origin of an absolute http or https address with a host; nothing for every other text
// (relative paths, "file:" or "data:" addresses, malformed text).
std::optional<WebOrigin> webOrigin(std::string_view text);

// True for an absolute http or https address with a host.
bool isWebURL(std::string_view text);

} // namespace tl
