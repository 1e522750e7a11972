/*
 * Sends image generation and edit requests to the product's server proxy as chat completions and
 * turns each reply into image bytes. Each public call builds one user message, either a bare
 * prompt or the prompt followed by one or two base64 data addresses, and hands it to send. send
 * adds a bearer token from the token manager. When the first attempt is rejected as unauthorized,
 * it retries once with a fresh token. perform maps HTTP statuses to proxy errors and parses the
 * body with url and b64_json values decoded in place. It then passes the first choice's message to
 * the shared image extraction.
 */
#include "generation/OpenRouterProxyClient.h"

#include "generation/JsonFields.h"

#include "generation/Base64.h"
#include "generation/PictureSignature.h"
#include "generation/ProviderRefusal.h"
#include "generation/ProxyImageExtraction.h"
#include "generation/Text.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/http/WebUrl.h"

#include <nlohmann/json.hpp>

namespace tl {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kRoutingPrefix = "openrouter/";

// Removes the routing prefix when present, so "openrouter/x" is sent as "x"; any other name passes
// unchanged.
std::string proxiedModel(const std::string& model)
{
    return model.starts_with(kRoutingPrefix) ? model.substr(kRoutingPrefix.size()) : model;
}

// Labels the image with its detected media type, PNG when none is recognised. highDetail adds a
// "detail": "high" request, which only the two-image edit asks for.
Json imagePart(const std::string& imageData, bool highDetail)
{
    Json imageURL = { { "url",
        "data:" + std::string(startingImageMediaType(imageData)) + ";base64," + base64::encode(imageData) } };
    if (highDetail) imageURL["detail"] = "high";
    return { { "type", "image_url" }, { "image_url", std::move(imageURL) } };
}

Json textPart(const std::string& prompt)
{
    return { { "type", "text" }, { "text", prompt } };
}

// The content is either the plain prompt string or an array of parts. modalities asks for both
// image and text output.
Json chatBody(const std::string& model, Json content)
{
    return {
        { "model", proxiedModel(model) },
        { "messages", Json::array({ { { "role", "user" }, { "content", std::move(content) } } }) },
        { "modalities", Json::array({ "image", "text" }) },
    };
}

// Comma-separated member names, so a reply's shape can be logged without its contents. An empty
// object gives an empty string.
std::string joinedKeys(const Json& object)
{
    std::string joined;
    for (const auto& [key, value] : object.items()) {
        if (!joined.empty()) joined += ", ";
        joined += key;
    }
    return joined;
}

} // namespace

OpenRouterProxyClient::OpenRouterProxyClient(std::string serverURL, ServerContext context)
    : serverURL_(std::move(serverURL))
    , context_(context)
    , tokenManager_(serverURL_, context)
{
}

GenerationResult<std::string> OpenRouterProxyClient::generateImage(
    const std::string& prompt, const std::string& model, std::stop_token stop)
{
    return send("/chat/completions", chatBody(model, prompt), stop);
}

GenerationResult<std::string> OpenRouterProxyClient::editImage(
    const std::string& imageData, const std::string& prompt, const std::string& model, std::stop_token stop)
{
    return send(
        "/chat/completions", chatBody(model, Json::array({ textPart(prompt), imagePart(imageData, false) })), stop);
}

// Both images are sent at high detail, behind the prompt, with the edited image before the
// reference.
GenerationResult<std::string> OpenRouterProxyClient::editImage(const std::string& imageData,
    const std::string& referenceImageData, const std::string& prompt, const std::string& model, std::stop_token stop)
{
    const Json content
        = Json::array({ textPart(prompt), imagePart(imageData, true), imagePart(referenceImageData, true) });
    return send("/chat/completions", chatBody(model, content), stop);
}

GenerationResult<std::string> OpenRouterProxyClient::send(
    const std::string& path, const Json& body, std::stop_token stop)
{
    const auto url = serverURL_ + "/api/proxy" + path;
    // The address is checked before a token is requested, so a bad server address costs no token
    // exchange.
    if (!isWebURL(url)) return ProxyError { ProxyError::Kind::invalidURL };

    auto token = tokenManager_.getToken(stop);
    if (!token.ok()) return token.error();
    auto request = json::postRequest(url, body, context_.timeouts.proxy);
    request.setHeader("Authorization", "Bearer " + token.value());

    auto first = perform(request, stop);
    const auto* rejection = first.ok() ? nullptr : std::get_if<ProxyError>(&first.error());
    // Only an unauthorized rejection leads to a retry. Success, transport failures and every other
    // proxy error return as they are.
    if (!rejection || rejection->kind != ProxyError::Kind::unauthorized) return first;

    log("Token expired, retrying with fresh token...");
    // The rejected token is handed back before another is requested. The retried request keeps the
    // same body and replaces only its Authorization header.
    tokenManager_.invalidateToken(token.value());
    auto fresh = tokenManager_.getToken(stop);
    if (!fresh.ok()) return fresh.error();
    request.setHeader("Authorization", "Bearer " + fresh.value());
    return perform(request, stop);
}

GenerationResult<std::string> OpenRouterProxyClient::perform(const HttpRequest& request, std::stop_token stop)
{
    auto sent = context_.transport.send(request, stop);
    if (!sent.ok()) return sent.error();
    HttpResponse& response = sent.value();
    // 401 is kept apart from other failures so that send can recognise it and retry.
    if (response.status == 401) return ProxyError { ProxyError::Kind::unauthorized };
    if (response.status != 200) {
        // A reply that echoes the request's token quotes it scrubbed.
        constexpr std::string_view bearer = "Bearer ";
        // The token is cut from the request's own header. A missing header, or one without the
        // Bearer prefix, gives an empty token.
        const std::string authorization = request.header("Authorization").value_or("");
        const std::string_view token
            = authorization.starts_with(bearer) ? std::string_view(authorization).substr(bearer.size()) : "";
        const std::string details = text::quotedReplyBody(response.body, token).value_or("No error details");
        log("Proxy error (" + std::to_string(response.status) + "): " + details);
        return ProxyError { ProxyError::Kind::serverError, response.status, details };
    }

    // Only "url" values are read as data addresses and only "b64_json" values as bare base64. The
    // body is moved in and released by the reply.
    ProviderReply parsed(std::move(response.body), { { .name = "url", .dataAddress = true }, { .name = "b64_json" } });
    const Json& reply = parsed.json();
    // A body that does not parse to an object is reported as an invalid image response before any
    // member is read.
    if (!reply.is_object()) {
        log("Failed to parse JSON response");
        return ProxyError { ProxyError::Kind::invalidImageResponse };
    }
    log("OpenRouter response keys: " + joinedKeys(reply));
    // An error carried in the reply takes precedence over looking for a message.
    if (auto error = errorInReply(reply)) return *error;

    const Json* message = firstChoiceMessage(reply);
    if (!message) {
        log("Missing choices or message in response");
        // The dump replaces invalid UTF-8 instead of throwing, so the structure can always be
        // logged.
        log("Response structure:\n" + reply.dump(2, ' ', false, Json::error_handler_t::replace));
        return ProxyError { ProxyError::Kind::invalidImageResponse };
    }
    log("Message keys: " + joinedKeys(*message));
    // Downloads of web addresses go through the client's own transport, and address logging
    // follows the context's network log.
    return extractProxyImage(parsed, *message, context_.transport, context_.networkLog, stop);
}

} // namespace tl
