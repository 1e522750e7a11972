/*
 * Chooses the API server and update-feed base address, with environment overrides. It also tells
 * whether an address points under the ".invalid" domain. An empty variable counts as unset, so the
 * build's release addresses apply.
 */
#include "app/update/ServerAddresses.h"

#include "platform/Log.h"

#include <cctype>

namespace tl {
namespace {

std::optional<std::string> nonEmpty(const Environment& environment, std::string_view name)
{
    auto value = environment.variable(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

} // namespace

std::string resolvedServerURL(const Environment& environment)
{
    if (const auto fromEnvironment = nonEmpty(environment, "API_SERVER_URL")) {
        log("Using API_SERVER_URL from the environment: " + *fromEnvironment);
        return *fromEnvironment;
    }
    // Adjacent string literals are joined here, so the release-address macro must expand to a
    // string literal.
    log("Using the release server: " TIDELUMINE_RELEASE_API_SERVER_URL);
    return TIDELUMINE_RELEASE_API_SERVER_URL;
}

bool routesNowhere(std::string_view url)
{
    const auto scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    std::string_view host = url.substr(0, url.find_first_of("/?#"));
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = host.substr(0, host.find(':'));
    if (host.ends_with('.')) host.remove_suffix(1);
    std::string lower(host);
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "invalid" || lower.ends_with(".invalid");
}

std::string updateFeedBaseURL(const Environment& environment)
{
    return nonEmpty(environment, "SPARKLE_FEED_BASE_URL").value_or(TIDELUMINE_RELEASE_UPDATE_SERVER_URL);
}

} // namespace tl
