/*
 * Writes the AI clients' prompt and network log lines, but only when the environment switch is on.
 * Requests are logged as method and address, with credential query values replaced. Responses are
 * logged as status and an optional body preview. Bodies are shown as quoted, shortened text, or as
 * a byte count when they are not valid UTF-8, and the caller's secret is scrubbed from response
 * bodies.
 */
#include "generation/AINetworkLog.h"

#include "generation/Text.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <algorithm>

namespace tl {
namespace {

// Signed addresses carry their credential in these query items.
constexpr std::string_view kSecretNameEndings[] = { "key", "sig", "signature", "token" };

bool isSecretQueryItem(std::string_view item)
{
    // The name is the part before the first '='; lowercasing lets "Signature" and "API_KEY" match
    // too.
    const auto name = text::lowercased(item.substr(0, item.find('=')));
    // An item with no '=' has no value to hide.
    if (name.size() == item.size()) return false;
    return std::ranges::any_of(kSecretNameEndings,
        [&](std::string_view ending) { return name.ends_with(ending) && (ending != "sig" || name == ending); });
}

std::optional<std::string> preview(std::string_view body, std::string_view secret)
{
    // An empty body gives no preview line at all.
    if (body.empty()) return std::nullopt;
    if (!isValidUtf8(body)) return "<binary " + std::to_string(body.size()) + " bytes>";
    return text::scrubbedQuote(body, secret, AINetworkLog::bodyPreviewLength, "…");
}

} // namespace

bool AINetworkLog::isEnabled() const
{
    // The variable is read on every call, and only the exact text "1" switches logging on.
    return environment_->variable("TIDELUMINE_NETWORK_LOGS") == "1";
}

void AINetworkLog::line(std::string_view kind, std::string_view service, std::string_view text) const
{
    log("[Tidelumine AI][" + std::string(kind) + "][" + std::string(service) + "] " + std::string(text));
}

void AINetworkLog::logPrompt(
    std::string_view service, std::string_view user, const std::optional<std::string>& system) const
{
    if (!isEnabled()) return;
    // An absent or empty system prompt is left out, while the user prompt is always logged.
    if (system && !system->empty()) line("Prompt", service, "System: " + *system);
    line("Prompt", service, "User: " + std::string(user));
}

void AINetworkLog::logRequest(std::string_view service, const HttpRequest& request) const
{
    if (!isEnabled()) return;
    // An empty method is shown as GET.
    const std::string method = request.method.empty() ? "GET" : request.method;
    const std::string address = request.url.empty() ? "<nil>" : redactedAddress(request.url);
    line("Network", service, method + " " + address);
    if (const auto preview = bodyPreview(&request.body)) line("Network", service, "Body: " + *preview);
}

void AINetworkLog::logResponse(
    std::string_view service, const HttpResponse* response, const std::string* data, std::string_view secret) const
{
    if (!isEnabled()) return;
    // A missing response is logged as "<nil>" in place of a status.
    line("Network", service, "Status: " + (response ? std::to_string(response->status) : std::string("<nil>")));
    if (!data) return;
    if (const auto shown = preview(*data, secret)) line("Network", service, "Response: " + *shown);
}

std::optional<std::string> AINetworkLog::bodyPreview(const std::string* body)
{
    if (!body) return std::nullopt;
    // Request bodies are previewed with no secret to scrub; only credential query values are
    // hidden.
    return preview(*body, {});
}

std::string AINetworkLog::redactedAddress(std::string_view url)
{
    const auto query = url.find('?');
    if (query == std::string_view::npos) return std::string(url);
    const auto fragment = url.find('#', query);
    const auto queryEnd = fragment == std::string_view::npos ? url.size() : fragment;

    std::string redacted(url.substr(0, query + 1));
    std::size_t start = query + 1;
    // The loop runs with `start` equal to `queryEnd` too, so an empty item, such as the one after
    // a trailing '&', is still copied.
    while (start <= queryEnd) {
        auto end = url.find('&', start);
        // An '&' found after the fragment's '#' does not end an item; the query stops at
        // `queryEnd`.
        if (end == std::string_view::npos || end > queryEnd) end = queryEnd;
        const auto item = url.substr(start, end - start);
        redacted += isSecretQueryItem(item) ? std::string(item.substr(0, item.find('=') + 1)) + "REDACTED"
                                            : std::string(item);
        if (end < queryEnd) redacted += '&';
        start = end + 1;
    }
    // The fragment, if any, is copied unchanged. "/p?key=abc&n=1#f" becomes
    // "/p?key=REDACTED&n=1#f".
    redacted += url.substr(queryEnd);
    return redacted;
}

} // namespace tl
