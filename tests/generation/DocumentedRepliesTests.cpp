/*
 * Runs provider-style replies through four clients (the OpenAI, Gemini and OpenRouter clients and
 * the proxy client) and compares the one-line outcome each gives. The outcome method installs the
 * body at the chosen client's path on the shared test server, makes one generateImage call and
 * renders the result as text. This lets cases for different clients compare against the same
 * strings. The tests cover Gemini thought parts, bytes that are not a picture, and refusals whose
 * reason must be quoted back.
 */
#include "generation/Base64.h"
#include "generation/OpenRouterProxyClient.h"
#include "generation/ProviderFixture.h"

namespace tl {
namespace {

// Replies the providers document, sent as they are through each client that can get them: the
// three public clients and the product server's proxy, which forwards OpenRouter's replies.
class DocumentedRepliesTest : public testing::ProviderTest {
protected:
    // Selects which client outcome sends a body through. The proxy needs a token exchange first,
    // so it has its own method.
    enum class Client { openAI, gemini, openRouter, proxy };

    // On success, returns "bytes:" followed by the picture's label; on failure, returns the
    // error's description, as the expectations below show.
    std::string outcome(Client client, const std::string& body)
    {
        switch (client) {
        case Client::openAI:
            server.reply("/v1/images/generations", { 200, body });
            return text(openAI()->generateImage("p", "m", "1:1", std::nullopt, std::nullopt, std::nullopt, {}));
        case Client::gemini:
            server.reply("/v1beta/models/m:generateContent", { 200, body });
            return text(gemini()->generateImage("p", "m", "1:1", std::nullopt, std::nullopt, std::nullopt, {}));
        case Client::openRouter:
            server.reply("/api/v1/chat/completions", { 200, body });
            return text(
                openRouter()->generateImage("p", "google/m", "1:1", std::nullopt, std::nullopt, std::nullopt, {}));
        case Client::proxy:
            return proxyOutcome(body);
        }
        // Reached only for a value outside the four enumerators.
        return {};
    }

    std::string proxyOutcome(const std::string& body)
    {
        // The proxy client asks for a token before its image request, so both routes must answer.
        server.reply("/api/token", { 200, R"({"token":"t","expiresIn":3600})" });
        server.reply("/api/proxy/chat/completions", { 200, body });
        OpenRouterProxyClient proxy(server.url(""), { .transport = transport, .defaults = defaults });
        auto result = proxy.generateImage("p", "m", {});
        if (!result.ok()) return describe(result.error());
        // The proxy returns bare bytes, so they are wrapped with no content type to let the same
        // text renderer apply.
        return text(GeneratedImage { std::move(result).value(), std::nullopt });
    }

    // Builds the expected refusal around reply text that is already quoted the way the client
    // quotes it.
    static std::string declined(const std::string& quoted)
    {
        return "The provider declined to make the image: " + quoted;
    }

    InMemoryDefaults defaults;
};

TEST_F(DocumentedRepliesTest, AGeminiThoughtIsNeverTakenForTheAnswer)
{
    using Json = nlohmann::json;
    // Builds a camel-case inlineData part holding a PNG's base64.
    const auto image = [](const char* bytes) {
        return Json { { "inlineData",
            { { "mimeType", "image/png" }, { "data", base64::encode(testing::picture(bytes)) } } } };
    };
    auto draft = image("draft");
    // The draft is a real image but is marked as a thought, so it must be skipped just like the
    // text thought.
    draft["thought"] = true;
    const Json thinking = { { "text", "Sketching first" }, { "thought", true } };
    const auto reply = [](Json parts) {
        return Json { { "candidates", Json::array({ { { "content", { { "parts", parts } } } } }) } }.dump();
    };
    EXPECT_EQ(outcome(Client::gemini, reply({ thinking, draft, image("final") })), "bytes:final");
    // With only thought parts there is no answer, so the call fails to decode instead of returning
    // the draft.
    EXPECT_EQ(outcome(Client::gemini, reply({ thinking, draft })), "Failed to decode image data");
}

TEST_F(DocumentedRepliesTest, BytesThatAreNoPictureAreNoImage)
{
    const std::string html = "<!doctype html><title>Error</title>";
    // An HTML page served under a .png path, for the cases that give a URL to fetch.
    server.reply("/page.png", { 200, html, "text/html" });
    const auto encodedHtml = base64::encode(html);
    // Whether fetched or inline, named as PNG or typed as HTML, the HTML bytes must never pass as
    // an image for any client.
    const struct {
        Client client;
        std::string body;
    } cases[] = {
        { Client::openAI, R"({"data":[{"url":")" + server.url("/page.png") + R"("}]})" },
        { Client::openAI, R"({"data":[{"b64_json":")" + encodedHtml + R"("}]})" },
        { Client::gemini,
            R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":")" + encodedHtml + R"("}}]}}]})" },
        { Client::openRouter,
            R"({"choices":[{"message":{"images":[{"image_url":{"url":"data:text/html;base64,)" + encodedHtml
                + R"("}}]}}]})" },
        { Client::openRouter,
            R"({"choices":[{"message":{"images":[{"image_url":{"url":")" + server.url("/page.png") + R"("}}]}}]})" },
        { Client::proxy,
            R"({"choices":[{"message":{"images":[{"image_url":{"url":")" + server.url("/page.png") + R"("}}]}}]})" },
        { Client::proxy, R"({"choices":[{"message":{"images":[{"b64_json":")" + encodedHtml + R"("}]}}]})" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(outcome(entry.client, entry.body), "Failed to decode image data") << entry.body;

    // Every known picture file passes whatever follows its signature.
    for (const auto& head : { std::string("\xff\xd8\xff\xe0", 4), std::string("RIFF\0\0\0\0WEBPVP8 ", 16),
             std::string("\0\0\0\x18"
                         "ftypheic",
                 12),
             std::string("\0\0\0\x1c"
                         "ftypavif",
                 12),
             std::string("GIF89a") }) {
        // The signature followed by "rest" must come back unchanged, so only the leading bytes
        // decide.
        const auto body = R"({"data":[{"b64_json":")" + base64::encode(head + "rest") + R"("}]})";
        EXPECT_EQ(outcome(Client::openAI, body), "bytes:" + head + "rest") << head;
    }
}

TEST_F(DocumentedRepliesTest, RefusalsSayTheProviderDeclinedAndWhy)
{
    // 400 characters, which the quote cuts to 300 and follows with an ellipsis.
    const std::string longWords(400, 'w');
    // Gemini refusals come from promptFeedback.blockReason, a candidate's finishReason or its text
    // parts. Error objects quote their message. The proxy also quotes a refusal field when content
    // is null. Quoted text keeps JSON escaping for quotes and newlines.
    const struct {
        Client client;
        std::string body;
        std::string expected;
    } cases[] = {
        { Client::gemini, R"({"promptFeedback":{"blockReason":"PROHIBITED_CONTENT"}})",
            declined(R"("PROHIBITED_CONTENT")") },
        { Client::gemini, R"({"candidates":[{"finishReason":"IMAGE_SAFETY","index":0}]})",
            declined(R"("IMAGE_SAFETY")") },
        { Client::gemini, R"({"candidates":[{"content":{"parts":[],"role":"model"},"finishReason":"IMAGE_SAFETY"}]})",
            declined(R"("IMAGE_SAFETY")") },
        { Client::gemini,
            R"({"candidates":[{"content":{"parts":[{"text":"I can't draw \"that\".\nSorry."}]},"finishReason":"STOP"}]})",
            declined(R"("I can't draw \"that\".\nSorry.")") },
        { Client::gemini, R"({"candidates":[{"content":{"parts":[{"text":")" + longWords + R"("}]}}]})",
            declined("\"" + std::string(300, 'w') + "\"…") },
        { Client::gemini, R"({"error":{"code":429,"message":"Quota exceeded","status":"RESOURCE_EXHAUSTED"}})",
            declined(R"("Quota exceeded")") },
        { Client::openRouter,
            R"({"choices":[{"finish_reason":"stop","message":{"role":"assistant","content":"I cannot create that image."}}]})",
            declined(R"("I cannot create that image.")") },
        { Client::openRouter, R"({"error":{"code":403,"message":"Input was flagged by moderation"}})",
            declined(R"("Input was flagged by moderation")") },
        { Client::openAI,
            R"({"error":{"message":"Rejected by the safety system","type":"image_generation_user_error"}})",
            declined(R"("Rejected by the safety system")") },
        { Client::proxy,
            R"({"choices":[{"finish_reason":"stop","message":{"role":"assistant","content":"I cannot create that image."}}]})",
            declined(R"("I cannot create that image.")") },
        { Client::proxy, R"({"choices":[{"message":{"role":"assistant","content":null,"refusal":"Not this one."}}]})",
            declined(R"("Not this one.")") },
        { Client::proxy, R"({"error":{"code":403,"message":"Input was flagged by moderation"}})",
            declined(R"("Input was flagged by moderation")") },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(outcome(entry.client, entry.body), entry.expected) << entry.body;
}

} // namespace
} // namespace tl
