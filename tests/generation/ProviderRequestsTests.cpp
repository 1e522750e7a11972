/*
 * Checks what the clients put on the wire and in the log by reading back what the fake server
 * received. This covers the Gemini route taken for an openrouter/-prefixed model, the key header,
 * the User-Agent and image MIME types, and the redaction of signed image addresses. proxy() arms
 * the token reply and builds an OpenRouterProxyClient on the server root. The client shares the
 * fixture's transport and in-memory defaults and takes a given log setting.
 */
#include "generation/Base64.h"
#include "generation/OpenRouterProxyClient.h"
#include "generation/ProviderFixture.h"

namespace tl {
namespace {

using Json = nlohmann::json;

// What the clients put on the wire and in the log, checked on the requests the fake server got.
class ProviderRequestsTest : public testing::ProviderTest {
protected:
    OpenRouterProxyClient proxy(const AINetworkLog& networkLog)
    {
        // Arming the token path here means every proxy a test builds gets a token answer valid for
        // 3600 seconds.
        server.reply("/api/token", { 200, R"({"token":"t","expiresIn":3600})" });
        return { server.url(""), { .transport = transport, .defaults = defaults, .networkLog = networkLog } };
    }

    static std::string withImageAddress(const std::string& address)
    {
        // Builds a chat reply whose first choice carries one image at the given address, the shape
        // the proxy reads an image from.
        return Json {
            { "choices",
                Json::array({ { { "message",
                    { { "images", Json::array({ { { "image_url", { { "url", address } } } } }) } } } } }) }
        }.dump();
    }

    InMemoryDefaults defaults;
    // These leading bytes give the starting image its type, which both requests below must report
    // as image/jpeg.
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + "JFIF";
};

TEST_F(ProviderRequestsTest, RequestsNameTheBareModelTheProgramAndTheStartingImagesType)
{
    const auto answer = base64::encode(testing::picture("drawn"));
    server.reply("/v1beta/models/gemini-2.5-flash-image:generateContent",
        { 200, R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":")" + answer + R"("}}]}}]})" });
    MultiProviderImageService router(openAI(), gemini(), openRouter());
    // Though prefixed with openrouter/, this model is sent straight to Gemini under its bare name,
    // as the request path checked below shows.
    const auto drawn = router.generateImage(
        "p", "openrouter/google/gemini-2.5-flash-image", "1:1", jpeg, std::nullopt, std::nullopt, {});
    ASSERT_TRUE(drawn.ok()) << text(drawn);

    const auto gemini = server.received().back();
    EXPECT_EQ(gemini.path, "/v1beta/models/gemini-2.5-flash-image:generateContent");
    EXPECT_TRUE(gemini.query.empty()) << "the key stays out of the address";
    EXPECT_EQ(gemini.headers.at("x-goog-api-key"), "g-secret");
    EXPECT_EQ(gemini.headers.at("User-Agent"), defaultUserAgent());
    EXPECT_TRUE(defaultUserAgent().starts_with("Tidelumine/"));
    // No type is passed to generateImage, so the type in the request comes from the image's own
    // bytes.
    EXPECT_EQ(lastJsonBody()["contents"][0]["parts"][1]["inline_data"]["mime_type"], "image/jpeg");

    server.reply("/api/proxy/chat/completions",
        { 200, withImageAddress("data:image/png;base64," + base64::encode(testing::picture("relit"))) });
    ASSERT_TRUE(proxy(AINetworkLog(environment)).editImage(jpeg, "relight", "m", {}).ok());
    const auto relight = lastJsonBody()["messages"][0]["content"][1]["image_url"]["url"].get<std::string>();
    EXPECT_EQ(relight, "data:image/jpeg;base64," + base64::encode(jpeg));
    EXPECT_EQ(server.received().back().headers.at("User-Agent"), defaultUserAgent());
}

TEST_F(ProviderRequestsTest, SignedImageAddressesAreLoggedOnlyWithNetworkLoggingAndRedacted)
{
    server.reply("/signed.png", { 200, testing::picture("signed"), "image/png" });
    // Three query values are secrets and two are not; the log must blank only sig,
    // X-Goog-Signature and token and keep the rest in order.
    const auto signedAddress = server.url("/signed.png?sv=1&sig=s3cr3t&X-Goog-Signature=g00g&token=t0k&size=2");
    server.reply("/api/proxy/chat/completions", { 200, withImageAddress(signedAddress) });

    ASSERT_TRUE(proxy(AINetworkLog(environment)).generateImage("p", "m", {}).ok());
    // Without TIDELUMINE_NETWORK_LOGS no line may name the download at all.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("/signed.png"), std::string::npos) << line;

    useEnvironment({ { "TIDELUMINE_NETWORK_LOGS", "1" } });
    ASSERT_TRUE(proxy(AINetworkLog(environment)).generateImage("p", "m", {}).ok());
    EXPECT_TRUE(log.contains("Downloading image from URL: "
        + server.url("/signed.png?sv=1&sig=REDACTED&X-Goog-Signature=REDACTED&token=REDACTED&size=2")));
    // The whole log is scanned, so no earlier line may hold the raw secrets either.
    for (const auto& line : log.lines()) {
        for (const char* secret : { "s3cr3t", "g00g", "t0k" })
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

} // namespace
} // namespace tl
