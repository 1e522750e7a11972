/*
 * Sends one prompt, with an optional image to edit, to a Gemini model's generateContent method and
 * reads the picture out of the reply. generateImage builds the single user turn, percent-encodes
 * the model name into the address and puts the key in a header; on a successful status it hands
 * the body to imageFromGeminiResponse. That reader checks errors and block reasons first, then
 * walks the first candidate's parts and returns the first inline image that decodes and looks like
 * a picture, or else a declined or decoding failure.
 */
#include "generation/GeminiImageEditService.h"

#include "generation/Base64.h"
#include "generation/JsonFields.h"
#include "generation/PictureSignature.h"
#include "generation/ProviderRefusal.h"
#include "generation/ProviderReply.h"
#include "generation/Text.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace tl {
namespace {

using Json = nlohmann::json;

// Escapes the model name for the address path through libcurl, and curl_free releases the result;
// a failed escape yields nothing and no request is sent.
std::optional<std::string> percentEncoded(const std::string& text)
{
    struct CurlFree {
        void operator()(char* text) const { curl_free(text); }
    };
    const std::unique_ptr<char, CurlFree> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())));
    if (!escaped) return std::nullopt;
    return std::string(escaped.get());
}

// The part's inline image under either spelling, or null.
const Json* inlineImage(const Json& part)
{
    // Snake case is tried before camel case; a key that holds a non-object is passed over.
    for (const char* key : { "inline_data", "inlineData" }) {
        const auto found = part.find(key);
        if (found != part.end() && found->is_object()) return &*found;
    }
    return nullptr;
}

std::optional<std::string> mediaType(const Json& image)
{
    // Same order of spellings; the first lookup that yields a value gives the media type, and with
    // neither spelling the image carries none.
    for (const char* key : { "mime_type", "mimeType" }) {
        if (auto value = json::optionalText(image, key); value && *value) return *value;
    }
    return std::nullopt;
}

} // namespace

GeminiImageEditService::GeminiImageEditService(std::shared_ptr<const APIKeyProvider> apiKeyProvider,
    HttpTransport& session, std::string modelsAddress, AINetworkLog log)
    : baseURL(std::move(modelsAddress))
    , connection_ { std::move(apiKeyProvider), session, log }
{
}

GenerationResult<GeneratedImage> GeminiImageEditService::generateImage(const std::string& prompt,
    const std::string& model, const std::string&, const std::optional<std::string>& inputImage,
    const std::optional<std::string>& systemPrompt, const std::optional<std::string>&, std::stop_token stop)
{
    auto key = connection_.requireKey();
    if (!key.ok()) return key.error();
    const auto modelName = bareModelName(model);
    const auto text = joinNonEmpty(systemPrompt, prompt);
    connection_.log.logPrompt("Gemini", text, std::nullopt);

    // The text part comes first, then the image, whose media type is judged from its starting
    // bytes.
    Json parts = Json::array({ { { "text", text } } });
    if (inputImage) {
        parts.push_back({ { "inline_data",
            { { "mime_type", startingImageMediaType(*inputImage) }, { "data", base64::encode(*inputImage) } } } });
    }
    const Json body = { { "contents", Json::array({ { { "role", "user" }, { "parts", std::move(parts) } } }) } };

    const auto encodedModel = percentEncoded(modelName);
    if (!encodedModel) return ImageGenerationError::invalidResponse();
    // In a header the key stays out of addresses that servers and proxies write to their logs.
    auto request = json::postRequest(baseURL + "/" + *encodedModel + ":generateContent", body, requestTimeout);
    request.setHeader("x-goog-api-key", key.value());
    auto response = connection_.exchange("Gemini", request, key.value(), stop);
    if (!response.ok()) return response.error();
    if (!response.value().succeeded()) return statusFailure("Gemini", response.value(), key.value());
    return imageFromGeminiResponse(std::move(response.value().body));
}

GenerationResult<GeneratedImage> imageFromGeminiResponse(std::string body)
{
    ProviderReply parsed(std::move(body), { { .name = "data" } });
    const Json& reply = parsed.json();
    if (auto error = errorInReply(reply)) return *error;
    // A blocked prompt is reported as declined before the reply's shape is checked.
    if (const auto* feedback = json::member(reply, "promptFeedback")) {
        if (auto blocked = json::text(*feedback, "blockReason")) return providerDeclined(*blocked);
    }
    if (!reply.is_object() || !reply.contains("candidates") || !reply["candidates"].is_array()) {
        return ResponseDecodingError {};
    }
    const Json& candidates = reply["candidates"];
    // Only the first candidate is read; an empty list is a decode failure, not a shape error.
    if (candidates.empty()) return ImageGenerationError::decodeFailed();
    const Json& candidate = candidates.front();
    const auto finishReason = json::text(candidate, "finishReason");
    const Json* content = json::member(candidate, "content");
    const Json* parts = content ? json::member(*content, "parts") : nullptr;
    if (!parts || !parts->is_array()) {
        if (finishReason) return providerDeclined(*finishReason);
        return ResponseDecodingError {};
    }
    std::string words;
    for (const Json& part : *parts) {
        // A thought part is the model's draft, not its answer.
        if (part.is_object() && part.value("thought", false) == true) continue;
        if (auto said = json::text(part, "text")) words += *said;
        const Json* image = part.is_object() ? inlineImage(part) : nullptr;
        if (!image) continue;
        const auto data = json::optionalText(*image, "data");
        if (!data || !*data) continue;
        // An image part that fails to decode or lacks a picture signature is skipped, and later
        // parts are still tried.
        if (auto bytes = parsed.takeBase64(**data, true); bytes && looksLikePicture(*bytes))
            return GeneratedImage { std::move(*bytes), mediaType(*image) };
    }
    // No picture: the model's own words say why, else the reason it stopped.
    if (!text::trimmed(words).empty()) return providerDeclined(words);
    // Example: no image, no words and a finishReason of "MAX_TOKENS" give a declined failure; with
    // "STOP" or no reason the result is a plain decode failure.
    if (finishReason && *finishReason != "STOP") return providerDeclined(*finishReason);
    return ImageGenerationError::decodeFailed();
}

} // namespace tl
