/*
 * Sends requests through libcurl, following redirects itself: send checks the address and headers,
 * then runs one CurlTransfer per hop and asks redirectedRequest for the next request when a
 * followed redirect names a target. One deadline, fixed before the first hop, bounds the whole
 * chain, while each hop gets the request's own idle limit.
 */
#include "platform/http/CurlTransport.h"

#include "platform/Bundle.h"
#include "platform/http/CurlTransfer.h"
#include "platform/http/Redirect.h"
#include "platform/http/WebUrl.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace tl {
namespace {

constexpr int kMaximumRedirects = 10;

bool isSafeHeaderText(std::string_view text)
{
    // The length 3 keeps the null character in the set; a plain string literal would end before
    // it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool headersAreSafe(const HttpHeaders& headers)
{
    return std::ranges::all_of(headers, [](const HttpHeader& header) {
        // A colon in a name would shift where the name ends and the value begins.
        return !header.name.empty() && isSafeHeaderText(header.name) && isSafeHeaderText(header.value)
            && header.name.find(':') == std::string::npos;
    });
}

} // namespace

std::string defaultUserAgent()
{
    return "Tidelumine/" + mainBundle().shortVersion.value_or("0");
}

CurlTransport::CurlTransport()
    : CurlTransport(Options {})
{
}

CurlTransport::CurlTransport(Options options)
    : options_(std::move(options))
{
    static std::once_flag initialised;
    // call_once keeps the global libcurl setup to a single call across threads.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<HttpResponse, HttpError> CurlTransport::send(const HttpRequest& request, std::stop_token stop)
{
    if (stop.stop_requested()) return HttpError { HttpError::Kind::cancelled };
    if (!isWebURL(request.url)) return HttpError { HttpError::Kind::invalidURL };
    if (!headersAreSafe(request.headers)) return HttpError { HttpError::Kind::invalidHeader };

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + request.deadline.value_or(options_.defaultDeadline);
    // Only a redirect makes a request of the transport's own; the caller's is sent as it is.
    std::optional<HttpRequest> redirected;
    for (int redirects = 0;; ++redirects) {
        const HttpRequest& current = redirected ? *redirected : request;
        // Rounded up, so 0.4 ms left becomes 1 ms, and only a deadline truly passed ends the chain
        // as timed out.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return HttpError { HttpError::Kind::timedOut };
        CurlTransfer transfer(current,
            { .idle = current.timeout.value_or(options_.defaultTimeout),
                .deadline = remaining,
                .maximumBodySize = options_.maximumBodySize,
                .userAgent = options_.userAgent });
        auto response = transfer.run(stop);
        const auto target
            = response.ok() && isFollowedRedirect(response.value().status) ? transfer.redirectTarget() : std::nullopt;
        if (!target) return response;
        // redirects counts hops already followed: the eleventh redirect response in a row finds it
        // at 10 and fails, so ten are followed.
        if (redirects == kMaximumRedirects) return HttpError { HttpError::Kind::tooManyRedirects };
        auto next = redirectedRequest(current, response.value().status, *target);
        if (!next.ok()) return next.error();
        redirected = std::move(next).value();
    }
}

HttpTransport& sharedTransport()
{
    static CurlTransport transport;
    return transport;
}

} // namespace tl
