/*
 * Measures peak memory while a client reads a reply of about 200 MB and decodes its picture, once
 * for the Gemini client and once for the proxy client's edit. StreamedReply builds the body on
 * demand for a separate loopback server. The fixture runs each fetch in a child process that
 * reports the decoded size and its memory growth. Each test expects the full picture back, with
 * growth under twice the reply's size.
 */
#include "generation/Base64.h"
#include "generation/OpenRouterProxyClient.h"
#include "generation/ProviderFixture.h"
#include "support/AddressSpace.h"
#include "support/PeakMemory.h"

#include <algorithm>
#include <cstdio>

namespace tl {
namespace {

// Converts byte counts into the MB figures that are printed and shown in failures.
constexpr std::int64_t megabyte = 1 << 20;
constexpr std::size_t replyBytes = 200'000'000;

// A reply of `replyBytes` whose one long text is base64 of a picture: an opening, then "AAAA"
// (three zero bytes) over and over, then a closing. It is made piece by piece as it is sent, so
// only the process reading it ever holds it whole.
class StreamedReply {
public:
    StreamedReply(const std::string& opening, const std::string& closing)
        : head_(opening + base64::encode(testing::picture("head")))
        , closing_(closing)
        , run_((replyBytes - head_.size() - closing_.size()) / 4 * 4)
    {
    }

    std::size_t size() const { return head_.size() + run_ + closing_.size(); }
    // Each four-character group of the run adds three bytes to the head picture; for example, a
    // run of 8 adds 6.
    std::size_t pictureSize() const { return testing::picture("head").size() + run_ / 4 * 3; }

    void serve(httplib::Server& server, const std::string& path) const
    {
        server.Post(path, [this](const httplib::Request&, httplib::Response& out) {
            out.set_content_provider(
                size(), "application/json", [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Each piece is capped at 1 MB, so the server never builds more than that at a
                    // time.
                    const auto piece = text(offset, std::min<std::size_t>(length, 1 << 20));
                    return sink.write(piece.data(), piece.size());
                });
        });
    }

private:
    // Fills the requested window with 'A', then copies in whatever parts of the head and closing
    // fall inside it, at their positions in the whole body.
    std::string text(std::size_t offset, std::size_t length) const
    {
        std::string piece(length, 'A');
        const auto overlay = [&](const std::string& part, std::size_t start) {
            // Copies only the overlap of [start, start + part.size()) with [offset, offset +
            // length); when the two do not overlap, nothing is copied.
            for (std::size_t at = std::max(offset, start); at < std::min(offset + length, start + part.size()); ++at)
                piece[at - offset] = part[at - start];
        };
        overlay(head_, 0);
        // The closing begins right after the run.
        overlay(closing_, head_.size() + run_);
        return piece;
    }

    std::string head_;
    std::string closing_;
    std::size_t run_;
};

// The reply is read and its picture decoded in a child, whose peak resident memory is measured:
// body, parsed text, a cleaned copy and decoded bytes at once cost about five times the reply.
class LargeReplyTest : public testing::ProviderTest {
protected:
    void expectPeakUnderTwiceTheReply(const StreamedReply& reply, const char* name, auto fetch)
    {
#ifdef TL_ADDRESS_SANITIZER
        GTEST_SKIP() << "the address sanitizer keeps freed memory resident";
#endif
        const auto peak = test::measureInChild([&]() -> std::int64_t { return fetch(); });
        ASSERT_TRUE(peak) << "the reading child failed";
        // The fetch returns -1 on failure, and the decoded size must match exactly.
        EXPECT_EQ(peak->result, static_cast<std::int64_t>(reply.pictureSize())) << name;
        const auto size = static_cast<std::int64_t>(reply.size());
        // For the 200,000,000-byte reply, the limit is about 381 MB of growth.
        EXPECT_LT(peak->growthBytes, 2 * size)
            << name << ": " << peak->growthBytes / megabyte << " MB for a reply of " << size / megabyte << " MB";
        std::printf("%s: peak %lld MB for a reply of %lld MB\n", name,
            static_cast<long long>(peak->growthBytes / megabyte), static_cast<long long>(size / megabyte));
    }

    // Serves the streamed replies; each test registers its own routes on it.
    testing::LoopbackServer large;
    InMemoryDefaults defaults;
};

TEST_F(LargeReplyTest, AGeminiPictureCostsItsReplyAndItsBytesAtMost)
{
    const StreamedReply reply(R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")",
        R"("}}]},"finishReason":"STOP"}]})");
    reply.serve(large.server(), "/v1beta/models/m:generateContent");
    GeminiImageEditService client(std::make_shared<EnvironmentAPIKeyProvider>("GEMINI_API_KEY", environment), transport,
        large.url("/v1beta/models"));
    expectPeakUnderTwiceTheReply(reply, "Gemini", [&]() -> std::int64_t {
        const auto image = client.generateImage("p", "m", "", std::nullopt, std::nullopt, std::nullopt, {});
        return image.ok() ? static_cast<std::int64_t>(image.value().data.size()) : -1;
    });
}

TEST_F(LargeReplyTest, ARelightOnTheServerRoadCostsItsReplyAndItsBytesAtMost)
{
    const StreamedReply reply(
        R"({"choices":[{"message":{"role":"assistant","images":[{"type":"image_url","image_url":{"url":"data:image/png;base64,)",
        R"("}}]}}]})");
    reply.serve(large.server(), "/api/proxy/chat/completions");
    // The proxy client fetches a token first, so the large server answers that route too.
    large.server().Post("/api/token", [](const httplib::Request&, httplib::Response& out) {
        out.set_content(R"({"token":"t","expiresIn":3600})", "application/json");
    });
    OpenRouterProxyClient client(large.url(), { .transport = transport, .defaults = defaults });
    expectPeakUnderTwiceTheReply(reply, "Server road", [&]() -> std::int64_t {
        const auto image = client.editImage(testing::picture("base"), "relight", "m", {});
        return image.ok() ? static_cast<std::int64_t>(image.value().size()) : -1;
    });
}

} // namespace
} // namespace tl
