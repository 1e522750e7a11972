/*
 * Reads the first entry of an images-API reply. It returns that entry's base64 when it decodes to
 * something with a picture signature, and otherwise passes the entry's address to the caller's
 * fetch.
 */
#include "generation/ImagesResponse.h"

#include "generation/JsonFields.h"
#include "generation/PictureSignature.h"
#include "generation/ProviderRefusal.h"
#include "generation/ProviderReply.h"

#include <nlohmann/json.hpp>

namespace tl {
namespace {

struct ImageEntry {
    std::optional<std::string> b64Json;
    std::optional<std::string> url;
    std::optional<std::string> contentType;
};

// Fails the whole entry when any of the three lookups returns nothing; otherwise each field keeps
// its inner optional.
std::optional<ImageEntry> readEntry(const nlohmann::json& entry)
{
    auto b64Json = json::optionalText(entry, "b64_json");
    auto url = json::optionalText(entry, "url");
    auto contentType = json::optionalText(entry, "content_type");
    if (!b64Json || !url || !contentType) return std::nullopt;
    return ImageEntry { std::move(*b64Json), std::move(*url), std::move(*contentType) };
}

} // namespace

GenerationResult<GeneratedImage> imageFromImagesResponse(std::string body, const ImageFetch& fetch)
{
    ProviderReply parsed(std::move(body), { { .name = "b64_json" } });
    const auto& reply = parsed.json();
    if (auto error = errorInReply(reply)) return *error;
    const auto* data = json::member(reply, "data");
    if (!data || !data->is_array()) return ResponseDecodingError {};
    // An empty data list is an invalid response, while a missing or non-array one is a decoding
    // error.
    if (data->empty()) return ImageGenerationError::invalidResponse();

    const auto entry = readEntry(data->front());
    if (!entry) return ResponseDecodingError {};
    if (entry->b64Json) {
        if (auto bytes = parsed.takeBase64(*entry->b64Json, true); bytes && looksLikePicture(*bytes)) {
            return GeneratedImage { std::move(*bytes), entry->contentType };
        }
    }
    // This is also reached when the base64 was present but bad, so the address serves as a
    // fallback.
    if (entry->url) return fetch(*entry->url);
    return ImageGenerationError::decodeFailed();
}

} // namespace tl
