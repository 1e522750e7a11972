/*
 * Gets one picture from OpenRouter by one of two routes. Models that are not chat-only and come
 * without a starting image try the images endpoint first, and a 404 or 405 there falls back to
 * chat; every other request goes straight to chat completions with image and text modalities. On
 * either route the picture may arrive as a base64 data address, which is decoded in place when it
 * holds a picture, or as a plain address, which is downloaded.
 */
#include "generation/OpenRouterImageService.h"

#include "generation/Base64.h"
#include "generation/ImagesResponse.h"
#include "generation/JsonFields.h"
#include "generation/PictureSignature.h"
#include "generation/ProviderRefusal.h"
#include "generation/ProviderReply.h"
#include "generation/Text.h"

#include <nlohmann/json.hpp>

namespace tl {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kRoutingPrefix = "openrouter/";

// Trims the name and strips a leading "openrouter/" in any case, e.g. " OpenRouter/google/x "
// becomes "google/x".
std::string modelName(std::string_view model)
{
    const auto trimmed = text::trimmed(model);
    if (text::lowercased(trimmed).starts_with(kRoutingPrefix))
        return std::string(trimmed.substr(kRoutingPrefix.size()));
    return std::string(trimmed);
}

// Removes each occurrence from left to right, searching again from the point of the last removal.
void eraseAll(std::string& text, std::string_view piece)
{
    for (auto found = text.find(piece); found != std::string::npos; found = text.find(piece, found))
        text.erase(found, piece.size());
}

// The address of the first image of the first choice, or nothing.
std::optional<std::string> firstImageAddress(const Json& reply)
{
    // Indexes without checks, so it relies on isChatResponse having passed: choices is an array of
    // objects, each with an object message.
    const auto& choices = reply["choices"];
    if (choices.empty()) return std::nullopt;
    const Json& message = choices.front()["message"];
    const auto images = message.find("images");
    if (images == message.end() || !images->is_array() || images->empty()) return std::nullopt;
    const Json& image = images->front();
    const auto imageURL = image.find("image_url");
    if (imageURL == image.end() || !imageURL->is_object()) return std::nullopt;
    const auto url = json::optionalText(*imageURL, "url");
    return url ? *url : std::nullopt;
}

// A chat answer without a picture: the model's words (or its refusal field) say why.
ImageGenerationError answerWithoutImage(const Json& reply)
{
    // Also called only after isChatResponse. The content field is tried before the refusal field,
    // and blank words count as none.
    const auto& choices = reply["choices"];
    if (choices.empty()) return ImageGenerationError::decodeFailed();
    for (const char* key : { "content", "refusal" }) {
        const auto words = json::text(choices.front()["message"], key);
        if (words && !text::trimmed(*words).empty()) return providerDeclined(*words);
    }
    return ImageGenerationError::decodeFailed();
}

bool isChatResponse(const Json& reply)
{
    // Every choice, not only the first, must carry an object message for the reply to count.
    if (!reply.is_object() || !reply.contains("choices") || !reply["choices"].is_array()) return false;
    for (const Json& choice : reply["choices"])
        if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object()) return false;
    return true;
}

HttpRequest postRequest(const std::string& url, const std::string& key, const Json& body)
{
    auto request = json::postRequest(url, body, OpenRouterImageService::requestTimeout);
    request.setHeader("Authorization", "Bearer " + key);
    request.setHeader("X-Title", "Tidelumine AI");
    return request;
}

} // namespace

OpenRouterImageService::OpenRouterImageService(std::shared_ptr<const APIKeyProvider> apiKeyProvider,
    HttpTransport& session, std::string imagesAddress, std::string chatAddress, AINetworkLog log)
    : baseURL(std::move(imagesAddress))
    , chatURL(std::move(chatAddress))
    , connection_ { std::move(apiKeyProvider), session, log }
{
}

// Chat-only models are anything under "google/", anything naming "gemini", "openai/" models naming
// "gpt", and any name containing "gpt-". A name like "vendor/model" with none of these pieces may
// use the images route.
bool OpenRouterImageService::modelNeedsChat(std::string_view model)
{
    const auto lowered = text::lowercased(text::trimmed(model));
    return lowered.starts_with("google/") || lowered.find("gemini") != std::string::npos
        || (lowered.starts_with("openai/") && lowered.find("gpt") != std::string::npos)
        || lowered.find("gpt-") != std::string::npos;
}

std::optional<OpenRouterImageService::DataURL> OpenRouterImageService::decodeDataURL(std::string_view text)
{
    return pictureOf(decodeDataAddress(text, true));
}

// Accepts only a data address whose header mentions base64 and whose bytes carry a picture
// signature. The header is then cut down to its media type, e.g. "data:image/png;base64" becomes
// "image/png"; if nothing remains, no media type is set.
std::optional<OpenRouterImageService::DataURL> OpenRouterImageService::pictureOf(std::optional<InlineImage> image)
{
    if (!image || !image->header || image->header->find("base64") == std::string::npos) return std::nullopt;
    if (!looksLikePicture(image->bytes)) return std::nullopt;
    std::string header = std::move(*image->header);
    eraseAll(header, "data:");
    eraseAll(header, ";base64");
    return DataURL { std::move(image->bytes), header.empty() ? std::nullopt : std::optional<std::string>(header) };
}

GenerationResult<GeneratedImage> OpenRouterImageService::generateImage(const std::string& prompt,
    const std::string& model, const std::string& aspectRatio, const std::optional<std::string>& inputImage,
    const std::optional<std::string>& systemPrompt, const std::optional<std::string>& size, std::stop_token stop)
{
    auto key = connection_.requireKey();
    if (!key.ok()) return key.error();
    const auto name = modelName(model);
    // The images route is tried only without a starting image, since its request carries none.
    if (!modelNeedsChat(name) && !inputImage) {
        auto imageResult = imageRoad(key.value(), prompt, name, aspectRatio, stop);
        if (auto* done = std::get_if<GenerationResult<GeneratedImage>>(&imageResult)) return std::move(*done);
        // Fallback after a 404 or 405; the aspect ratio arrives here as a plain string, so chat
        // always receives it.
        return chatRoad(key.value(), prompt, name, std::nullopt, systemPrompt, aspectRatio, size, stop);
    }
    return chatRoad(key.value(), prompt, name, inputImage, systemPrompt, aspectRatio, size, stop);
}

std::variant<GenerationResult<GeneratedImage>, OpenRouterImageService::UseChatEndpoint>
OpenRouterImageService::imageRoad(const std::string& key, const std::string& prompt, const std::string& model,
    const std::string& aspectRatio, std::stop_token stop) const
{
    // The aspect ratio goes in the size field, and base64 output is requested so the entry can
    // carry the picture inline.
    const Json body = {
        { "model", model },
        { "prompt", prompt },
        { "n", 1 },
        { "size", aspectRatio },
        { "response_format", "b64_json" },
    };
    connection_.log.logPrompt("OpenRouter-Images", prompt, std::nullopt);
    auto response = connection_.exchange("OpenRouter-Images", postRequest(baseURL, key, body), key, stop);
    if (!response.ok()) return GenerationResult<GeneratedImage>(response.error());
    const long status = response.value().status;
    // These two statuses are not failures here; they send the request to chat instead.
    if (status == 404 || status == 405) return UseChatEndpoint {};
    if (!response.value().succeeded())
        return GenerationResult<GeneratedImage>(statusFailure("OpenRouter", response.value(), key));
    return imageFromImagesResponse(std::move(response.value().body),
        [&](const std::string& url) { return fetchImage(decodeDataURL(url), url, stop); });
}

GenerationResult<GeneratedImage> OpenRouterImageService::chatRoad(const std::string& key, const std::string& prompt,
    const std::string& model, const std::optional<std::string>& inputImage,
    const std::optional<std::string>& systemPrompt, const std::optional<std::string>& aspectRatio,
    const std::optional<std::string>& size, std::stop_token stop) const
{
    Json messages = Json::array();
    if (systemPrompt && !systemPrompt->empty())
        messages.push_back({ { "role", "system" }, { "content", *systemPrompt } });
    // With a starting image the user content becomes an array: first the image as a base64 data
    // address, then the prompt text.
    Json userContent = prompt;
    if (inputImage) {
        userContent = Json::array({
            { { "type", "image_url" },
                { "image_url",
                    { { "url",
                        "data:" + std::string(startingImageMediaType(*inputImage)) + ";base64,"
                            + base64::encode(*inputImage) } } } },
            { { "type", "text" }, { "text", prompt } },
        });
    }
    messages.push_back({ { "role", "user" }, { "content", std::move(userContent) } });

    Json body = { { "model", model }, { "messages", std::move(messages) },
        { "modalities", Json::array({ "image", "text" }) } };
    // image_config is added only when a ratio or size is given; on the fallback route the ratio is
    // always present.
    if (aspectRatio || size) {
        Json config = Json::object();
        if (aspectRatio) config["aspect_ratio"] = *aspectRatio;
        if (size) config["image_size"] = *size;
        body["image_config"] = std::move(config);
    }

    connection_.log.logPrompt("OpenRouter-Chat", prompt, systemPrompt);
    auto response = connection_.exchange("OpenRouter-Chat", postRequest(chatURL, key, body), key, stop);
    if (!response.ok()) return response.error();
    if (!response.value().succeeded()) return statusFailure("OpenRouter", response.value(), key);

    // The reply's "url" fields are marked as data addresses, so a large inline picture can be
    // taken out through takeDataAddress.
    ProviderReply parsed(std::move(response.value().body), { { .name = "url", .dataAddress = true } });
    const Json& reply = parsed.json();
    if (auto error = errorInReply(reply)) return *error;
    if (!isChatResponse(reply)) return ResponseDecodingError {};
    const auto address = firstImageAddress(reply);
    if (!address) return answerWithoutImage(reply);
    // A data address that decodes to a picture is used directly; anything else is downloaded from
    // the address.
    return fetchImage(pictureOf(parsed.takeDataAddress(*address, true)), *address, stop);
}

GenerationResult<GeneratedImage> OpenRouterImageService::fetchImage(
    std::optional<DataURL> inlined, const std::string& address, std::stop_token stop) const
{
    if (inlined) return GeneratedImage { std::move(inlined->bytes), std::move(inlined->mediaType) };
    return connection_.download("OpenRouter-ImageFetch", address, stop);
}

} // namespace tl
