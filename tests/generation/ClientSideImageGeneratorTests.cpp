/*
 * Checks the timeline generator against a fake product server: it makes one base image, then
 * relights ten phases in batches of three, and the progress, phase-started and image callbacks are
 * recorded as they fire. The fixture routes each callback into a shared Events record under its
 * mutex. Each test sets the server's delay, hold or responder hooks before it calls
 * generateTimeline. The cases cover a given starting image, the first failure ending the run,
 * cancelling requests still open, stopping through a stop token, and a missing template set. A
 * last test checks how chunkPhases splits the phase table.
 */
#include "generation/ClientSideImageGenerator.h"

#include "generation/Base64.h"
#include "generation/LightingPhases.h"
#include "generation/ServerRoadFixture.h"
#include "support/HangLimit.h"

#include <future>
#include <thread>

namespace tl {
namespace {

using namespace std::chrono_literals;
using testing::ServerRoadTest;

// Callbacks can fire from requests running at once, so every push into these lists takes the mutex
// first.
struct Events {
    std::mutex mutex;
    std::vector<std::string> progress;
    std::vector<std::string> started;
    std::vector<std::string> generated;
};

class TimelineGeneratorTest : public ServerRoadTest {
protected:
    TimelineGeneratorTest()
    {
        // Each progress report is stored as "done/total message", so the expected list below
        // reads, for example, "4/11 Completed 4/11 images...".
        generator.onProgress = [this](int done, int total, const std::string& message) {
            const std::lock_guard lock(events.mutex);
            events.progress.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + message);
        };
        generator.onPhaseStarted = [this](const std::string& phase) {
            const std::lock_guard lock(events.mutex);
            events.started.push_back(phase);
        };
        // Stored as "phase=data" so a single string comparison checks both which phase an image
        // belongs to and its bytes.
        generator.onImageGenerated = [this](const std::string& data, const std::string& phase) {
            const std::lock_guard lock(events.mutex);
            events.generated.push_back(phase + "=" + data);
        };
    }

    // The bytes the tests expect for a phase's relight, keyed by that phase's time of day and
    // description.
    static std::string relitImage(const PhaseDescriptor& phase)
    {
        return testing::picture("IMG:Relight: " + phase.timeOfDay + ". " + phase.description);
    }

    Events events;
    ClientSideImageGenerator generator { server.url(), context() };
};

TEST_F(TimelineGeneratorTest, RelightsTenPhasesInOrderThreeAtATime)
{
    // The first phase of every batch answers last; the others take long enough to overlap. The gap
    // is wide so a busy machine does not swap the answers.
    server.proxyDelay = [](const std::string& text) {
        // Each of these texts belongs to the first phase of a batch (three batches of three, then
        // sunset alone). The first answer of each batch arrives after 450 ms, while the others
        // arrive after 60 ms.
        for (const char* first : { "Night, cool", "Dawn, soft", "Noon, harsh", "Sunset, sun" })
            if (text.find(first) != std::string::npos) return 450ms;
        return 60ms;
    };
    const auto result = generator.generateTimeline("a quiet harbour", "openrouter/vendor/model", std::nullopt, {});
    ASSERT_TRUE(result.ok()) << describe(result.error());

    const auto& images = result.value();
    // Eleven images: the base scene at index 0, then the ten phases in table order, whatever order
    // their answers came in.
    ASSERT_EQ(images.size(), 11u);
    EXPECT_EQ(images[0].data, testing::picture("IMG:Scene: a quiet harbour"));
    for (std::size_t index = 0; index < 10; ++index) {
        EXPECT_EQ(images[index + 1].data, relitImage(generator.lightingPhases[index])) << index;
    }
    for (const auto& image : images)
        EXPECT_EQ(image.contentType, "image/png");

    // Each batch of three is sent together, so no more than three proxy requests are ever open at
    // once.
    EXPECT_EQ(server.largestProxyConcurrency(), 3);
    // A single token and a single template fetch serve all eleven images.
    EXPECT_EQ(server.tokenRequests(), 1);
    EXPECT_EQ(server.promptRequests(), 1);
    // Progress is reported before the base image, after it, and after each batch: 1 + 3 = 4, 4 + 3
    // = 7, 7 + 3 = 10, then 10 + 1 = 11.
    EXPECT_EQ(events.progress,
        (std::vector<std::string> { "0/11 Generating original image...", "1/11 Original complete, relighting...",
            "4/11 Completed 4/11 images...", "7/11 Completed 7/11 images...", "10/11 Completed 10/11 images...",
            "11/11 Completed 11/11 images..." }));
    ASSERT_EQ(events.started.size(), 11u);
    // The base image is reported under the first phase's name, which is why eleven phases start
    // for ten table entries.
    EXPECT_EQ(events.started[0], "night");
    ASSERT_EQ(events.generated.size(), 11u);
    EXPECT_EQ(events.generated[0], "night=" + testing::picture("IMG:Scene: a quiet harbour"));
    // Within the first batch the slow night phase arrives after the other two.
    EXPECT_EQ(events.generated[3], "night=" + relitImage(generator.lightingPhases[0]));

    EXPECT_TRUE(log.contains("Batch 1/4: night, astronomical, nautical"));
    EXPECT_TRUE(log.contains("Batch 4/4: sunset"));
    EXPECT_TRUE(log.contains("  Relighting for golden_pm..."));
    EXPECT_TRUE(log.contains("Batch 3 complete (10/11 total)"));
    EXPECT_TRUE(log.contains("Timeline generation complete: 11 images"));
}

TEST_F(TimelineGeneratorTest, AStartingImageIsTheBaseAndTheDescriptionIsUnused)
{
    const auto result = generator.generateTimeline("ignored", "m", std::string("my own photo"), {});
    ASSERT_TRUE(result.ok()) << describe(result.error());
    EXPECT_EQ(result.value().front().data, "my own photo");
    EXPECT_EQ(server.promptRequests(), 1);
    const auto calls = server.proxyCalls();
    // Only the ten relights reach the proxy and no base image is requested, yet the templates are
    // still fetched once.
    EXPECT_EQ(calls.size(), 10u);
    for (const auto& call : calls) {
        // Each relight sends the given starting text as a PNG data address in the second content
        // part.
        EXPECT_EQ(call.body["messages"][0]["content"][1]["image_url"]["url"], "data:image/png;base64,bXkgb3duIHBob3Rv");
    }
    // The progress opens on the given image instead of on a generation message.
    EXPECT_EQ(events.progress.front(), "0/11 Using reference image...");
    // No phase-started event fires for the base, since it is not generated.
    EXPECT_EQ(events.started.size(), 10u);
}

TEST_F(TimelineGeneratorTest, TheFirstFailureStopsTheRun)
{
    server.proxyResponder = [](const nlohmann::json& body, httplib::Response& out) {
        const auto text = testing::FakeProductServer::promptText(body);
        // The failing prompt belongs to the second batch, so the last progress report is 4/11.
        if (text.find("Golden hour morning") != std::string::npos) {
            out.status = 502;
            out.set_content("upstream down", "text/plain");
            return;
        }
        out.set_content(testing::FakeProductServer::chatReplyWithImageURL(
                            "data:image/png;base64," + base64::encode(testing::picture("x")))
                            .dump(),
            "application/json");
    };
    const auto result = generator.generateTimeline("p", "m", std::nullopt, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(describe(result.error()), "Server error 502: upstream down");
    EXPECT_EQ(events.progress.back(), "4/11 Completed 4/11 images...");
    // Noon opens the third batch, so no call containing it shows that the third batch was never
    // sent.
    for (const auto& call : server.proxyCalls()) {
        EXPECT_EQ(testing::FakeProductServer::promptText(call.body).find("Noon"), std::string::npos);
    }
}

TEST_F(TimelineGeneratorTest, AFailureCancelsTheRequestsStillRunning)
{
    // In the second batch two requests hang while the third fails.
    server.holdProxy = [](const std::string& text) {
        // Both held requests stay open until the client cancels them or the gate opens.
        return text.find("Dawn, soft") != std::string::npos || text.find("Early morning, warm") != std::string::npos;
    };
    server.proxyResponder = [](const nlohmann::json& body, httplib::Response& out) {
        const auto text = testing::FakeProductServer::promptText(body);
        if (text.find("Golden hour morning") != std::string::npos) {
            out.status = 500;
            out.set_content("golden hour failed", "text/plain");
            return;
        }
        out.set_content(testing::FakeProductServer::chatReplyWithImageURL(
                            "data:image/png;base64," + base64::encode(testing::picture("x")))
                            .dump(),
            "application/json");
    };
    auto run = std::async(std::launch::async, [&] { return generator.generateTimeline("p", "m", std::nullopt, {}); });
    // If the run is still going after the hang limit, the held requests were not cancelled.
    // Opening the gate lets them finish, so run.get() returns instead of blocking the suite.
    if (run.wait_for(testing::hangLimit) != std::future_status::ready) {
        ADD_FAILURE() << "the hanging requests were not cancelled";
        server.loopback().openGate();
    }
    const auto result = run.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(describe(result.error()), "Server error 500: golden hour failed");
}

TEST_F(TimelineGeneratorTest, StoppingMidBatchEndsTheRunAtOnce)
{
    server.holdProxy = [](const std::string& text) { return text.find("Dawn, soft") != std::string::npos; };
    std::stop_source stop;
    auto run = std::async(
        std::launch::async, [&] { return generator.generateTimeline("p", "m", std::nullopt, stop.get_token()); });
    // Seven calls are the base image plus two batches of three. The second batch's "Dawn, soft"
    // request is held, so the stop lands mid-batch.
    while (server.proxyCalls().size() < 7)
        std::this_thread::sleep_for(5ms);

    testing::expectStopsWithin(stop, run, 300ms);
    // No further call starts after the stop.
    EXPECT_EQ(server.proxyCalls().size(), 7u);
}

TEST_F(TimelineGeneratorTest, WithoutTemplatesNothingStarts)
{
    // The template fetch fails, so the run ends before any progress report or proxy call.
    server.promptsStatus = 503;
    const auto result = generator.generateTimeline("p", "m", std::nullopt, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(describe(result.error()), "No bundled prompts available");
    EXPECT_TRUE(events.progress.empty());
    EXPECT_TRUE(server.proxyCalls().empty());
}

TEST(PhaseChunking, SplitsIntoConsecutiveGroups)
{
    const auto phases = lightingPhaseTable();
    // Batch size 3 gives 3,3,3,1 and size 4 gives 4,4,2. Any size of ten or more gives one batch
    // of all ten, and size 1 gives ten single batches.
    const struct {
        int size;
        std::vector<std::size_t> lengths;
    } cases[] = { { 3, { 3, 3, 3, 1 } }, { 4, { 4, 4, 2 } }, { 10, { 10 } }, { 12, { 10 } },
        { 1, std::vector<std::size_t>(10, 1) } };
    for (const auto& entry : cases) {
        const auto batches = ClientSideImageGenerator::chunkPhases(phases, entry.size);
        std::vector<std::size_t> lengths;
        std::vector<std::string> names;
        for (const auto& batch : batches) {
            lengths.push_back(batch.size());
            for (const auto& phase : batch)
                names.push_back(phase.name);
        }
        EXPECT_EQ(lengths, entry.lengths) << entry.size;
        // Every split keeps table order and drops no phase.
        EXPECT_EQ(names.front(), "night");
        EXPECT_EQ(names.back(), "sunset");
        EXPECT_EQ(names.size(), 10u);
    }
}

} // namespace
} // namespace tl
