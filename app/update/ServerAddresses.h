#pragma once

#include "platform/Environment.h"

#include <string>
#include <string_view>

namespace tl {

// The product's API server: "API_SERVER_URL" when set and not empty, else the
// release address. Logs which one it chose on every call.
std::string resolvedServerURL(const Environment& environment = processEnvironment());

// Where the update feeds live: "SPARKLE_FEED_BASE_URL" when set and not empty,
// else the release update server. Logs nothing.
std::string updateFeedBaseURL(const Environment& environment = processEnvironment());

// True when `url` names a host under ".invalid", which never resolves: the addresses a build
// without servers of its own is given. Nothing is sent there.
bool routesNowhere(std::string_view url);

} // namespace tl
