/*
 * Drives CurlTransport::send against a LoopbackServer whose handlers each test registers for
 * itself. The tests check that bytes and headers round-trip and that HTTP status codes come back
 * as responses. They also check that timeouts, stop tokens, bad input, refused connections,
 * redirects, compression and size limits each map to the expected HttpError kind. Requests are
 * built through the fixture's request helper, which points them at the server and sets the
 * timeout. redirectedRequest and HttpError are also tested directly, with no network involved.
 */
#include "platform/http/CurlTransport.h"
#include "platform/http/Redirect.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets a fresh server, transport and counter; requestsSeen is atomic because handlers
// run on the server's threads while the test thread reads it.
class CurlTransportTest : public ::testing::Test {
protected:
    // The tests below treat timeout as an idle limit, ended only when no bytes move, while
    // deadline bounds the whole request; the 5 s default keeps tests that expect success well
    // clear of it.
    HttpRequest request(const std::string& path, std::chrono::milliseconds timeout = 5s)
    {
        HttpRequest request;
        request.url = server.url(path);
        request.timeout = timeout;
        return request;
    }

    testing::LoopbackServer server;
    CurlTransport transport;
    std::atomic<int> requestsSeen { 0 };
};

// Repeats all 256 byte values in order, so the body holds NULs and high bytes; 4096 repeats give
// 4096 × 256 = 1,048,576 bytes.
std::string everyByteValue(int repeats)
{
    std::string bytes;
    for (int round = 0; round < repeats; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
    return bytes;
}

TEST_F(CurlTransportTest, BinaryBodiesAndHeadersRoundTrip)
{
    // The handler echoes Authorization back under another header name, so the test sees what
    // actually arrived, and returns the body untouched.
    server.server().Post("/echo", [](const httplib::Request& in, httplib::Response& out) {
        out.set_header("X-Seen-Token", in.get_header_value("Authorization"));
        out.set_content(in.body, "application/octet-stream");
    });
    auto sent = request("/echo");
    sent.method = "POST";
    sent.body = everyByteValue(4096);
    sent.setHeader("Authorization", "Bearer abc");

    const auto result = transport.send(sent, {});

    ASSERT_TRUE(result.ok()) << result.error().description();
    EXPECT_EQ(result.value().status, 200);
    // EXPECT_TRUE instead of EXPECT_EQ, so a failure prints the size and not a megabyte of binary.
    EXPECT_TRUE(result.value().body == sent.body) << "body of " << result.value().body.size() << " bytes differs";
    // Looked up in lower case although the server set mixed case, so header lookup must ignore
    // case.
    EXPECT_EQ(result.value().header("x-seen-token"), "Bearer abc");
}

TEST_F(CurlTransportTest, StatusCodesAreResponsesNotErrors)
{
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& out) {
        out.status = 404;
        out.set_content("<html>gone</html>", "text/html");
    });
    const auto result = transport.send(request("/missing"), {});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().status, 404);
    // ok() is true while succeeded() is false: a delivered 404 is a transport success but not a
    // successful HTTP outcome.
    EXPECT_FALSE(result.value().succeeded());
    EXPECT_EQ(result.value().body, "<html>gone</html>");
}

TEST_F(CurlTransportTest, IdleTimeoutFiresWhenNothingMoves)
{
    // waitAtGate blocks the handler, so the server sends nothing and only the 200 ms idle timeout
    // can end the request.
    server.server().Get("/hang", [this](const httplib::Request&, httplib::Response&) { server.waitAtGate(); });
    const auto started = Clock::now();
    const auto result = transport.send(request("/hang", 200ms), {});
    const auto elapsed = Clock::now() - started;

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::timedOut);
    // At least the 200 ms limit but well under 1.5 s, so the timeout neither fires early nor waits
    // for something longer.
    EXPECT_GE(elapsed, 200ms);
    EXPECT_LT(elapsed, 1500ms);
}

TEST_F(CurlTransportTest, SlowSteadyStreamIsNotCutOff)
{
    constexpr int kChunks = 8;
    server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& out) {
        out.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            // offset counts the bytes already sent, and one byte goes per call, so 8 calls 100 ms
            // apart take about 800 ms, twice the 400 ms idle limit.
            if (offset >= kChunks) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(100ms);
            return sink.write("x", 1);
        });
    });
    // The whole transfer takes longer than the idle limit, but bytes keep moving.
    const auto result = transport.send(request("/trickle", 400ms), {});
    ASSERT_TRUE(result.ok()) << result.error().description();
    EXPECT_EQ(result.value().body, std::string(kChunks, 'x'));
}

TEST_F(CurlTransportTest, TricklingAndEndlessRepliesTimeOut)
{
    // Each reply would take 12 seconds; the client must give up long before.
    const auto stream = [](std::size_t chunk, std::chrono::milliseconds pause) {
        // Each content provider captures its own end time 12 s ahead and writes chunk bytes after
        // every pause until then.
        return [chunk, pause](const httplib::Request&, httplib::Response& out) {
            out.set_chunked_content_provider("application/octet-stream",
                [chunk, pause, end = Clock::now() + 12s](std::size_t, httplib::DataSink& sink) {
                    if (Clock::now() > end) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(pause);
                    return sink.write(std::string(chunk, 'x').data(), chunk);
                });
        };
    };
    // A byte every 300 ms never leaves the connection idle for the 1 s limit, yet send must still
    // give up within 6 s with timedOut.
    server.server().Get("/trickle", stream(1, 300ms));
    // 4096 bytes every 20 ms never idles either; the 1.5 s deadline set below is what must end
    // this one.
    server.server().Get("/endless", stream(4096, 20ms));

    auto endless = request("/endless", 1s);
    endless.deadline = 1500ms;
    for (const auto& [name, sent] :
        { std::pair { "trickle", request("/trickle", 1s) }, std::pair { "endless", endless } }) {
        const auto started = Clock::now();
        const auto result = transport.send(sent, {});
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_EQ(result.error().kind, HttpError::Kind::timedOut) << name;
        // Both cases must produce the same fixed text, with nothing specific to the request in it.
        EXPECT_EQ(result.error().description(), "The request timed out.") << name;
        // 6 s is half of the 12 s each stream would run, so passing requires an early stop.
        EXPECT_LT(Clock::now() - started, 6s) << name;
    }
}

TEST_F(CurlTransportTest, StopEndsABlockedRequestAtOnce)
{
    server.server().Get("/hang", [this](const httplib::Request&, httplib::Response&) {
        ++requestsSeen;
        server.waitAtGate();
    });
    std::stop_source stop;
    // send runs on another thread so this thread can request the stop while the request is
    // blocked.
    auto pending
        = std::async(std::launch::async, [&] { return transport.send(request("/hang", 30s), stop.get_token()); });
    // Stopping only once the handler has counted the request makes the stop hit a request in
    // flight, not one still connecting.
    while (requestsSeen == 0)
        std::this_thread::sleep_for(5ms);

    const auto stoppedAt = Clock::now();
    stop.request_stop();
    const auto result = pending.get();

    // 200 ms against a 30 s timeout: the stop must interrupt the wait itself, not be noticed at
    // the next timeout.
    EXPECT_LT(Clock::now() - stoppedAt, 200ms);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isCancellation());
}

TEST_F(CurlTransportTest, RefusedBeforeConnecting)
{
    server.server().Get("/count", [this](const httplib::Request&, httplib::Response&) { ++requestsSeen; });
    // A token already stopped, so send must refuse before making any connection.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(transport.send(request("/count"), stopped.get_token()).error().kind, HttpError::Kind::cancelled);

    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL in the third string, which a plain literal would cut
    // off; the message prints the size because the values hold control characters.
    for (const std::string& bad : { "a\r\nInjected: b"s, "line\nfeed"s, "nul\0byte"s }) {
        auto withHeader = request("/count");
        withHeader.headers.push_back({ "X-Test", bad });
        EXPECT_EQ(transport.send(withHeader, {}).error().kind, HttpError::Kind::invalidHeader) << bad.size();
    }
    auto badName = request("/count");
    badName.headers.push_back({ "X-Bad\r\nName", "value" });
    EXPECT_EQ(transport.send(badName, {}).error().kind, HttpError::Kind::invalidHeader);

    // Non-web schemes, a relative path and an empty string are each refused as invalidURL.
    for (const char* address : { "file:///etc/passwd", "data:text/plain,hi", "ftp://127.0.0.1/", "/relative", "" }) {
        HttpRequest local;
        local.url = address;
        EXPECT_EQ(transport.send(local, {}).error().kind, HttpError::Kind::invalidURL) << address;
    }
    // None of the refused requests above reached the handler.
    EXPECT_EQ(requestsSeen, 0);
}

TEST_F(CurlTransportTest, RefusedConnectionIsReported)
{
    int closedPort = 0;
    {
        // The server closes at the end of this block, so a connection to its port is expected to
        // be refused.
        testing::LoopbackServer gone;
        closedPort = gone.port();
    }
    HttpRequest toNowhere;
    toNowhere.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    const auto result = transport.send(toNowhere, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::cannotConnect);
}

TEST_F(CurlTransportTest, RedirectsKeepOnlyTheFinalHeadersAndStayOnTheWeb)
{
    server.server().Get("/first", [](const httplib::Request&, httplib::Response& out) {
        out.set_header("X-First", "1");
        out.set_redirect("/final");
    });
    server.server().Get("/final", [](const httplib::Request&, httplib::Response& out) {
        out.set_header("X-Final", "1");
        out.set_content("done", "text/plain");
    });
    server.server().Get(
        "/to-file", [](const httplib::Request&, httplib::Response& out) { out.set_redirect("file:///etc/passwd"); });

    // Only the final hop's headers survive: X-First from the redirect response must not appear in
    // the result.
    const auto followed = transport.send(request("/first"), {});
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.value().status, 200);
    EXPECT_EQ(followed.value().body, "done");
    EXPECT_TRUE(followed.value().header("X-Final"));
    EXPECT_FALSE(followed.value().header("X-First"));

    // A redirect to a file URL is refused as invalidURL rather than followed.
    const auto escaped = transport.send(request("/to-file"), {});
    ASSERT_FALSE(escaped.ok());
    EXPECT_EQ(escaped.error().kind, HttpError::Kind::invalidURL);
}

TEST_F(CurlTransportTest, CompressedRepliesArriveDecoded)
{
    // Tens of kilobytes of repetitive JSON, so the reply arrives with a Content-Encoding.
    std::string json = "[";
    for (int i = 0; i < 5000; ++i)
        json += "{\"index\":" + std::to_string(i) + "},";
    json += "0]";
    server.server().Get(
        "/json", [&](const httplib::Request&, httplib::Response& out) { out.set_content(json, "application/json"); });
    const auto result = transport.send(request("/json"), {});
    ASSERT_TRUE(result.ok());
    // The header still reports the encoding, yet the body equals the original text, so the
    // transport hands back decoded bytes.
    EXPECT_TRUE(result.value().header("Content-Encoding"));
    EXPECT_TRUE(result.value().body == json);
}

TEST_F(CurlTransportTest, OversizedRepliesAreRefused)
{
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& out) {
        out.set_content(std::string(5000, 'b'), "application/octet-stream");
    });
    server.server().Get("/big-stream", [](const httplib::Request&, httplib::Response& out) {
        out.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= 5000) {
                sink.done();
                return true;
            }
            return sink.write(std::string(500, 's').data(), 500);
        });
    });
    // maximumBodySize 1000 against 5000 bytes, sent once with a length and once as ten 500-byte
    // chunks with none, so the limit must hold with and without a Content-Length.
    CurlTransport small(CurlTransport::Options { .defaultTimeout = 5s, .maximumBodySize = 1000 });
    for (const char* path : { "/big", "/big-stream" }) {
        const auto result = small.send(request(path), {});
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error().kind, HttpError::Kind::tooLarge) << path;
    }
}

// What a redirected request arrived as.
struct Arrival {
    std::string method;
    std::string body;
    std::string contentType;
    std::string authorization;
    std::string userAgent;
    // Defaulted equality lets EXPECT_EQ compare whole arrivals field by field.
    friend bool operator==(const Arrival&, const Arrival&) = default;
};

// The mutex guards arrivals because handlers run on server threads and both servers in the
// redirect test append to one list.
void recordArrivals(httplib::Server& server, std::mutex& mutex, std::vector<Arrival>& arrivals)
{
    const auto record = [&](const httplib::Request& in, httplib::Response& out) {
        const std::lock_guard lock(mutex);
        arrivals.push_back({ in.method, in.body, in.get_header_value("Content-Type"),
            in.get_header_value("Authorization"), in.get_header_value("User-Agent") });
        out.set_content("arrived", "text/plain");
    };
    server.Get("/arrive", record);
    server.Post("/arrive", record);
    server.Put("/arrive", record);
}

TEST_F(CurlTransportTest, RedirectsAreFollowedAsHttpSays)
{
    std::mutex mutex;
    std::vector<Arrival> arrivals;
    recordArrivals(server.server(), mutex, arrivals);
    testing::LoopbackServer elsewhere;
    recordArrivals(elsewhere.server(), mutex, arrivals);
    // For each status, POST and PUT routes redirect to /arrive here, and a POST route redirects to
    // /arrive on the other server.
    for (const int status : { 301, 302, 303, 307, 308 }) {
        const auto redirect = [status](const std::string& to) {
            return [status, to](const httplib::Request&, httplib::Response& out) { out.set_redirect(to, status); };
        };
        const auto path = "/" + std::to_string(status);
        server.server().Post(path, redirect("/arrive"));
        server.server().Put(path, redirect("/arrive"));
        server.server().Post(path + "/elsewhere", redirect(elsewhere.url("/arrive")));
    }
    server.server().Get("/loop", [](const httplib::Request&, httplib::Response& out) { out.set_redirect("/loop"); });

    // Every case sends the same body and headers, so the expected arrival shows which parts
    // survived the redirect.
    const auto sent = [&](const std::string& method, const std::string& path) {
        auto out = request(path);
        out.method = method;
        out.body = R"({"prompt":"a lake"})";
        out.setHeader("Content-Type", "application/json");
        out.setHeader("Authorization", "Bearer secret");
        out.setHeader("x-goog-api-key", "g-secret");
        return out;
    };
    const std::string agent = defaultUserAgent();
    // 301, 302 and 303 turn a POST into a GET without body or Content-Type; 307 and 308 repeat it
    // unchanged; a PUT stays a PUT on 301 but becomes a GET on 303.
    const Arrival asGet { "GET", "", "", "Bearer secret", agent };
    const Arrival asSent { "POST", R"({"prompt":"a lake"})", "application/json", "Bearer secret", agent };
    const struct {
        std::string method;
        std::string path;
        Arrival expected;
    } cases[] = {
        { "POST", "/301", asGet },
        { "POST", "/302", asGet },
        { "POST", "/303", asGet },
        { "POST", "/307", asSent },
        { "POST", "/308", asSent },
        { "PUT", "/301", { "PUT", asSent.body, asSent.contentType, asSent.authorization, agent } },
        { "PUT", "/303", asGet },
        // Another origin gets the request but none of its credentials.
        { "POST", "/307/elsewhere", { "POST", asSent.body, asSent.contentType, "", agent } },
        { "POST", "/303/elsewhere", { "GET", "", "", "", agent } },
    };
    for (const auto& entry : cases) {
        const auto result = transport.send(sent(entry.method, entry.path), {});
        ASSERT_TRUE(result.ok()) << entry.method << " " << entry.path << ": " << result.error().description();
        EXPECT_EQ(result.value().status, 200);
        // Locked because the append happened on a server thread.
        const std::lock_guard lock(mutex);
        ASSERT_FALSE(arrivals.empty());
        // Only /arrive records, so back() is the single arrival each case produces, and clearing
        // keeps cases apart.
        EXPECT_EQ(arrivals.back(), entry.expected) << entry.method << " " << entry.path;
        arrivals.clear();
    }
    // /loop redirects to itself, so send must stop at some bound and report tooManyRedirects.
    EXPECT_EQ(transport.send(request("/loop"), {}).error().kind, HttpError::Kind::tooManyRedirects);
}

// A caller's own User-Agent is kept; every other request names the program and its version.
TEST_F(CurlTransportTest, EveryRequestNamesTheProgram)
{
    std::mutex mutex;
    std::vector<Arrival> arrivals;
    recordArrivals(server.server(), mutex, arrivals);
    auto named = request("/arrive");
    // This first send carries no User-Agent of its own, so the transport's default must be filled
    // in.
    ASSERT_TRUE(transport.send(named, {}).ok());
    named.setHeader("User-Agent", "Own/1");
    ASSERT_TRUE(transport.send(named, {}).ok());
    const std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), 2u);
    // The default must start with the program name and a slash and have something after it.
    EXPECT_TRUE(arrivals[0].userAgent.starts_with("Tidelumine/")) << arrivals[0].userAgent;
    EXPECT_GT(arrivals[0].userAgent.size(), std::string("Tidelumine/").size());
    EXPECT_EQ(arrivals[1].userAgent, "Own/1");
}

// redirectedRequest is called directly with 308, which keeps method and body, so only the URL, the
// refusals and Authorization vary between cases. The same scheme, host and port keep credentials,
// with the host compared without case and :443 equal to the https default. Another host or port
// drops them. https to http is refused, while http to https is allowed but drops them.
TEST(Redirect, NeverLeavesASecureAddressOrTheWeb)
{
    HttpRequest secure;
    secure.method = "POST";
    secure.url = "https://api.example.com/v1/images";
    secure.body = "{}";
    secure.setHeader("Authorization", "Bearer secret");
    // A copy that differs only in scheme.
    HttpRequest plain = secure;
    plain.url = "http://api.example.com/v1/images";

    const struct {
        const HttpRequest* from;
        std::string target;
        std::optional<HttpError::Kind> refused;
        bool keepsCredentials;
    } cases[] = {
        { &secure, "https://api.example.com/v2/images", std::nullopt, true },
        { &secure, "https://API.example.com:443/v2", std::nullopt, true },
        { &secure, "https://cdn.example.com/v2/images", std::nullopt, false },
        { &secure, "https://api.example.com:8443/v2", std::nullopt, false },
        { &secure, "http://api.example.com/v2/images", HttpError::Kind::insecureRedirect, false },
        { &secure, "HTTP://api.example.com/v2/images", HttpError::Kind::insecureRedirect, false },
        { &plain, "https://api.example.com/v2/images", std::nullopt, false },
        { &plain, "http://api.example.com/v2/images", std::nullopt, true },
        { &secure, "ftp://api.example.com/images", HttpError::Kind::invalidURL, false },
        { &plain, "file:///etc/passwd", HttpError::Kind::invalidURL, false },
    };
    for (const auto& entry : cases) {
        const auto next = redirectedRequest(*entry.from, 308, entry.target);
        if (entry.refused) {
            ASSERT_FALSE(next.ok()) << entry.target;
            EXPECT_EQ(next.error().kind, *entry.refused) << entry.target;
            continue;
        }
        ASSERT_TRUE(next.ok()) << entry.target;
        EXPECT_EQ(next.value().url, entry.target);
        EXPECT_EQ(next.value().body, "{}");
        EXPECT_EQ(next.value().header("Authorization").has_value(), entry.keepsCredentials) << entry.target;
    }
}

// For each listed kind the text is non-empty and contains no "http", so no message carries a URL;
// only cancelled counts as a cancellation.
TEST(HttpError, TextsNeverNameTheAddress)
{
    using Kind = HttpError::Kind;
    for (Kind kind :
        { Kind::cancelled, Kind::invalidURL, Kind::invalidHeader, Kind::cannotConnect, Kind::timedOut, Kind::tooLarge,
            Kind::tooManyRedirects, Kind::insecureRedirect, Kind::secureConnectionFailed, Kind::connectionLost }) {
        const std::string text = HttpError { kind }.description();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("http"), std::string::npos) << text;
        EXPECT_EQ(HttpError { kind }.isCancellation(), kind == Kind::cancelled);
    }
}

} // namespace
} // namespace tl
