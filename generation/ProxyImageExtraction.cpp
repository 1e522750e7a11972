/*
 * Reads an image out of a proxy chat completion. firstChoiceMessage locates the message, and
 * extractProxyImage tries each known place an image can appear and returns the first one found.
 * Inline pictures are taken out of the ProviderReply, which hands each decoded picture over once.
 * Web addresses are fetched with the transport passed in. Every result, inline or downloaded, must
 * begin like a picture file.
 */
#include "generation/ProxyImageExtraction.h"

#include "generation/JsonFields.h"
#include "generation/PictureSignature.h"
#include "generation/ProviderRefusal.h"
#include "generation/Text.h"
#include "platform/Log.h"
#include "platform/http/WebUrl.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tl {
namespace {

using Json = nlohmann::json;

// A missing member, a non-array or an empty array gives null, so callers can chain lookups without
// further checks.
const Json* firstElement(const Json* array)
{
    if (!array || !array->is_array() || array->empty()) return nullptr;
    return &array->front();
}

// The same check applies to every source, so text or a page in place of image bytes fails as
// undecodable.
GenerationResult<std::string> picture(std::string bytes)
{
    if (!looksLikePicture(bytes)) return ImageGenerationError::decodeFailed();
    return bytes;
}

// A download answered with an error page is no image.
GenerationResult<std::string> download(const std::string& url, HttpTransport& transport, std::stop_token stop)
{
    HttpRequest request;
    request.url = url;
    auto sent = transport.send(request, stop);
    if (!sent.ok()) return sent.error();
    // A status other than success is reported as an invalid image response, and its body is not
    // inspected.
    if (!sent.value().succeeded()) return ProxyError { ProxyError::Kind::invalidImageResponse };
    return picture(std::move(sent.value().body));
}

bool isDownloadable(const std::string& url)
{
    // Text must both start with "http" and be a web address, so a data address or plain words
    // never trigger a download.
    return url.starts_with("http") && isWebURL(url);
}

// What the model said instead of drawing, if anything.
std::optional<std::string> wordsOf(const Json& message)
{
    // content is preferred over refusal, and whitespace-only text counts as nothing.
    for (const char* key : { "content", "refusal" }) {
        auto words = json::text(message, key);
        if (words && !text::trimmed(*words).empty()) return words;
    }
    return std::nullopt;
}

} // namespace

const Json* firstChoiceMessage(const Json& reply)
{
    const Json* choice = firstElement(json::member(reply, "choices"));
    const Json* message = choice ? json::member(*choice, "message") : nullptr;
    // An empty message object is treated as missing, as is any value that is not an object.
    return message && message->is_object() && !message->empty() ? message : nullptr;
}

GenerationResult<std::string> extractProxyImage(ProviderReply& reply, const Json& message, HttpTransport& transport,
    const AINetworkLog& networkLog, std::stop_token stop)
{
    const auto logAddress = [&](std::string_view what, const std::string& url) {
        if (networkLog.isEnabled()) log(std::string(what) + AINetworkLog::redactedAddress(url));
    };

    if (const Json* image = firstElement(json::member(message, "images"))) {
        if (const Json* imageURL = json::member(*image, "image_url")) {
            if (const auto url = json::text(*imageURL, "url")) {
                // Only a data address whose header names an image type is accepted. Any other
                // address falls through to the download check.
                if (auto inlined = reply.takeDataAddress(*url, false);
                    inlined && inlined->header->starts_with("data:image/")) {
                    log("Extracted image from message.images[].image_url.url (base64 data URL)");
                    return picture(std::move(inlined->bytes));
                }
                // A url that is neither an image data address nor downloadable is skipped, and
                // b64_json is tried next.
                if (isDownloadable(*url)) {
                    logAddress("Downloading image from URL: ", *url);
                    return download(*url, transport, stop);
                }
            }
        }
        if (const auto encoded = json::text(*image, "b64_json")) {
            // The decoded bytes are moved out of the reply, so each inline picture can be taken
            // only once.
            if (auto bytes = reply.takeBase64(*encoded, false)) {
                log("Extracted image from message.images[].b64_json");
                return picture(std::move(*bytes));
            }
        }
    }

    if (const auto content = json::text(message, "content")) {
        if (isDownloadable(*content)) {
            logAddress("Downloading image from URL: ", *content);
            return download(*content, transport, stop);
        }
        // Content that is not a web address is logged, cut to 200 characters, and the search
        // continues.
        log("Message content: " + std::string(text::prefixCharacters(*content, 200)) + "...");
    }

    if (const Json* entry = firstElement(json::member(reply.json(), "data"))) {
        // Unlike the message's addresses, data[].url only has to be a web address; the "http"
        // prefix is not tested.
        if (const auto url = json::text(*entry, "url"); url && isWebURL(*url)) {
            logAddress("Downloading image from data[].url: ", *url);
            return download(*url, transport, stop);
        }
    }

    log("Could not extract image from any known format");
    // When no image was found, any words in the message become the provider declining. A message
    // with no words gives the generic invalid response.
    if (auto words = wordsOf(message)) return providerDeclined(*words);
    return ProxyError { ProxyError::Kind::invalidImageResponse };
}

} // namespace tl
