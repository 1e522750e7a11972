/*
 * Supplies the prompt templates, an original and a relight text with their version and update
 * stamp. The constructor loads the last fetched copy and its fetch time from the defaults store.
 * getPrompts returns that copy while it is fresh and otherwise fetches from the server. On any
 * failure except cancellation it falls back to the stored copy, then to the bundled resource. A
 * successful fetch replaces the in-memory copy and stores the raw body and the fetch time for the
 * next launch.
 */
#include "generation/PromptManager.h"

#include "generation/JsonFields.h"

#include "platform/Log.h"
#include "platform/http/WebUrl.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace tl {
namespace {

using Json = nlohmann::json;

double secondsSinceEpoch(std::chrono::system_clock::time_point moment)
{
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

} // namespace

// A missing version, update stamp, templates member or either template makes the whole decode
// fail.
std::optional<PromptTemplates> PromptTemplates::decode(std::string_view json)
{
    const Json root = tl::json::parse(json);
    auto version = json::text(root, "version");
    auto updated = json::text(root, "updated");
    // templates is checked with contains before the const subscripts below, because a const
    // subscript requires the key to exist.
    if (!version || !updated || !root.contains("templates")) return std::nullopt;
    auto original = json::text(root["templates"], "original");
    auto relight = json::text(root["templates"], "relight");
    if (!original || !relight) return std::nullopt;
    return PromptTemplates { std::move(*version), std::move(*updated), { std::move(*original), std::move(*relight) } };
}

PromptManager::PromptManager(std::string serverURL, ServerContext context)
    : serverURL_(std::move(serverURL))
    , context_(context)
{
    // Loading here makes a stored copy available as a fallback even before the first fetch.
    loadCachedPrompts();
}

void PromptManager::loadCachedPrompts()
{
    const auto stored = context_.defaults.data(cacheKey);
    if (!stored) return;
    auto prompts = PromptTemplates::decode(stored->bytes);
    if (!prompts) return;
    cachedPrompts_ = std::move(prompts);
    // A copy without a fetch time is of unknown age: it serves as a fallback but is refreshed first.
    if (const auto fetchedAt = context_.defaults.real(cacheTimeKey); fetchedAt && std::isfinite(*fetchedAt)) {
        // The time is stored as floating seconds since the epoch; for example, 90.5 becomes a
        // point 90.5 seconds after it. Non-finite values are skipped because they cannot be
        // converted to the clock's integer duration.
        lastFetch_ = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*fetchedAt)));
    }
    log("Loaded cached prompts (v" + cachedPrompts_->version + ")");
}

bool PromptManager::isFresh() const
{
    if (!cachedPrompts_ || !lastFetch_) return false;
    const auto age = context_.clock.systemNow() - *lastFetch_;
    // A fetch time in the future (a clock set back) does not keep a copy fresh forever.
    return age >= std::chrono::system_clock::duration::zero() && age < cacheDuration;
}

GenerationResult<PromptTemplates> PromptManager::getPrompts(std::stop_token stop)
{
    // While the copy is fresh, no request is made at all.
    if (isFresh()) return *cachedPrompts_;

    auto fetched = fetchFromServer(stop);
    // Cancellation returns as it is, so a cancelled request never falls back to a stored or
    // bundled copy.
    if (fetched.ok() || isCancellation(fetched.error())) return fetched;

    log("Failed to fetch prompts from server: " + describe(fetched.error()));
    if (cachedPrompts_) {
        log("Using cached prompts (v" + cachedPrompts_->version + ")");
        return *cachedPrompts_;
    }
    // The bundled resource is the last resort. Any failure there becomes noBundledPrompts.
    return loadBundledPrompts();
}

GenerationResult<PromptTemplates> PromptManager::fetchFromServer(std::stop_token stop)
{
    HttpRequest request;
    request.url = serverURL_ + "/api/prompts";
    request.timeout = context_.timeouts.prompts;
    request.deadline = json::deadlineFor(context_.timeouts.prompts, context_.timeouts.shortDeadline);
    // The address is validated once built, before anything is sent.
    if (!isWebURL(request.url)) return PromptError { PromptError::Kind::invalidURL };

    auto sent = context_.transport.send(request, stop);
    if (!sent.ok()) return sent.error();
    const HttpResponse& response = sent.value();
    if (response.status != 200) return PromptError { PromptError::Kind::serverError, response.status };
    auto prompts = PromptTemplates::decode(response.body);
    if (!prompts) return ResponseDecodingError {};

    // The cache changes only after the body decodes, so a malformed reply never replaces a good
    // copy. The raw body is stored, and decode reads it again at the next launch.
    const auto now = context_.clock.systemNow();
    cachedPrompts_ = *prompts;
    lastFetch_ = now;
    context_.defaults.set(cacheKey, DefaultsData { response.body });
    context_.defaults.set(cacheTimeKey, secondsSinceEpoch(now));
    log("Prompts fetched from server (v" + prompts->version + ")");
    return std::move(*prompts);
}

GenerationResult<PromptTemplates> PromptManager::loadBundledPrompts() const
{
    const auto path = context_.resources.find(resourceName);
    if (!path) return PromptError { PromptError::Kind::noBundledPrompts };
    std::ifstream file(*path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    // Checked after reading, so a file that could not be opened is reported the same way as a
    // missing resource.
    if (!file) return PromptError { PromptError::Kind::noBundledPrompts };
    auto prompts = PromptTemplates::decode(contents.str());
    if (!prompts) return PromptError { PromptError::Kind::noBundledPrompts };
    log("Using bundled prompts (v" + prompts->version + ")");
    return std::move(*prompts);
}

// Scans for each '{'. When the text up to the next '}' names a variable, the placeholder is
// replaced by its value. Otherwise only the '{' is copied and scanning resumes just after it. So
// "{a {b}" with b set becomes "{a " followed by b's value, and "{x}" with x unset stays "{x}".
// Inserted values are never rescanned.
std::string PromptManager::fillTemplate(
    std::string_view templateText, const std::map<std::string, std::string>& variables)
{
    std::string filled;
    filled.reserve(templateText.size());
    std::size_t position = 0;
    while (position < templateText.size()) {
        const auto open = templateText.find('{', position);
        if (open == std::string_view::npos) break;
        filled.append(templateText.substr(position, open - position));
        const auto close = templateText.find('}', open + 1);
        if (close != std::string_view::npos) {
            const auto found = variables.find(std::string(templateText.substr(open + 1, close - open - 1)));
            if (found != variables.end()) {
                filled += found->second;
                position = close + 1;
                continue;
            }
        }
        filled += '{';
        position = open + 1;
    }
    // Appends the text after the last replaced placeholder, or the whole template when it holds no
    // '{'.
    filled.append(templateText.substr(std::min(position, templateText.size())));
    return filled;
}

} // namespace tl
