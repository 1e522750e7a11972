/*
 * Builds the request that follows a redirect: the status decides whether method and body are kept
 * or become a body-less GET, then headers are pruned.
 */
#include "platform/http/Redirect.h"

#include "platform/http/WebUrl.h"

#include <algorithm>
#include <array>

namespace tl {
namespace {

// Headers that say nothing about who is asking.
constexpr std::array<std::string_view, 3> kHeadersForAnyOrigin { "Accept", "Content-Type", "User-Agent" };

bool asksAgainWithGet(const HttpRequest& sent, long status)
{
    if (sent.method == "GET" || sent.method == "HEAD") return false;
    // PUT with 303 becomes GET; PUT with 302 stays PUT with its body; POST with 301, 302 or 303
    // becomes GET.
    return status == 303 || ((status == 301 || status == 302) && sent.method == "POST");
}

bool isAnyOriginHeader(const HttpHeader& header)
{
    return std::ranges::any_of(
        kHeadersForAnyOrigin, [&](std::string_view name) { return sameHeaderName(header.name, name); });
}

} // namespace

bool isFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<HttpRequest, HttpError> redirectedRequest(const HttpRequest& sent, long status, std::string_view target)
{
    const auto from = webOrigin(sent.url);
    const auto to = webOrigin(target);
    if (!from || !to) return HttpError { HttpError::Kind::invalidURL };
    // http to https is allowed; only a step down from https is refused.
    if (from->secure() && !to->secure()) return HttpError { HttpError::Kind::insecureRedirect };

    const bool withGet = asksAgainWithGet(sent, status);
    HttpRequest next { .method = withGet ? "GET" : sent.method,
        .url = std::string(target),
        .headers = sent.headers,
        .body = withGet ? std::string() : sent.body,
        .timeout = sent.timeout,
        .deadline = sent.deadline };
    if (withGet) {
        std::erase_if(next.headers, [](const HttpHeader& header) {
            return sameHeaderName(header.name, "Content-Type") || sameHeaderName(header.name, "Content-Length");
        });
    }
    if (*from != *to) std::erase_if(next.headers, [](const HttpHeader& header) { return !isAnyOriginHeader(header); });
    return next;
}

} // namespace tl
