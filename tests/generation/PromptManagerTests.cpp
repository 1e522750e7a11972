/*
 * Checks how PromptManager gets its prompt set and how fillTemplate fills placeholders. The
 * manager fetches from the fake product server at most once an hour. It keeps the reply in
 * defaults with its fetch time, and it falls back to the installed resource when neither source
 * can answer. The fixture inherits the server, defaults, clock and log from ServerRoadTest.
 * storeCopy and installResource must run before a manager is built, because the kept copy is
 * already read during construction. version() turns each getPrompts result into one string, so a
 * success and a failure compare alike.
 */
#include "generation/PromptManager.h"

#include "generation/ServerRoadFixture.h"

#include <fstream>

namespace tl {
namespace {

using namespace std::chrono_literals;
using testing::FakeProductServer;
using testing::ServerRoadTest;

class PromptManagerTest : public ServerRoadTest {
protected:
    // Each test has its own folder, so removing it here leaves other tests' files alone;
    // remove_all on a folder that was never created removes nothing.
    ~PromptManagerTest() override { std::filesystem::remove_all(folder); }

    void installResource(const std::string& contents)
    {
        std::filesystem::create_directories(folder);
        // The temporary stream is flushed and closed at the end of this full expression, before
        // FolderResources is built over the folder.
        std::ofstream(folder / PromptManager::resourceName) << contents;
        resources = FolderResources({ folder });
    }

    void storeCopy(const std::string& version, std::optional<std::chrono::seconds> age)
    {
        // The kept copy is the server's usual body with only its version changed, so a test can
        // tell by version which source answered.
        defaults.set(PromptManager::cacheKey, DefaultsData { FakeProductServer::defaultPromptsBody(version) });
        // The old time is removed first so that a nullopt age leaves a copy with no fetch time at
        // all.
        defaults.remove(PromptManager::cacheTimeKey);
        if (age) {
            // The time is stored as seconds since the epoch in a double; a negative age puts it in
            // the future, e.g. -2h stores now plus 7200 seconds.
            const auto fetched = clock.systemNow() - *age;
            defaults.set(
                PromptManager::cacheTimeKey, std::chrono::duration<double>(fetched.time_since_epoch()).count());
        }
    }

    std::string version(PromptManager& manager)
    {
        auto result = manager.getPrompts({});
        EXPECT_TRUE(result.ok());
        // On failure the described error is returned in place of a version, so a failed equality
        // check prints the error text.
        return result.ok() ? result.value().version : describe(result.error());
    }

    // The random seed and the test name make the folder differ per test and per run.
    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("tidelumine-prompts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(PromptManagerTest, FetchesOnceAnHourAndKeepsTheReplyWithItsTime)
{
    PromptManager manager(server.url(), context());
    EXPECT_EQ(version(manager), "server");
    EXPECT_EQ(defaults.data(PromptManager::cacheKey)->bytes, server.promptsBody);
    EXPECT_TRUE(defaults.real(PromptManager::cacheTimeKey));
    // At 3599 seconds after the first fetch the stored reply still counts as fresh, so no second
    // request goes out; one more second reaches the full hour and the next call fetches again.
    clock.advance(3599s);
    EXPECT_EQ(version(manager), "server");
    EXPECT_EQ(server.promptRequests(), 1);
    clock.advance(1s);
    EXPECT_EQ(version(manager), "server");
    EXPECT_EQ(server.promptRequests(), 2);
    EXPECT_TRUE(log.contains("Prompts fetched from server (vserver)"));
}

TEST_F(PromptManagerTest, AKeptCopyServesForTheRestOfItsHour)
{
    const struct {
        std::optional<std::chrono::seconds> age;
        int requests;
    } cases[] = { { 10s, 0 }, { 3599s, 0 }, { 3600s, 1 }, { 30 * 24h, 1 }, { std::nullopt, 1 }, { -2h, 1 } };
    for (const auto& entry : cases) {
        storeCopy("kept", entry.age);
        const int before = server.promptRequests();
        PromptManager manager(server.url(), context());
        EXPECT_TRUE(log.contains("Loaded cached prompts (vkept)"));
        EXPECT_EQ(version(manager), entry.requests == 0 ? "kept" : "server");
        EXPECT_EQ(server.promptRequests() - before, entry.requests);
    }
}

TEST_F(PromptManagerTest, AFailedRefreshFallsBackToTheKeptCopyThenTheInstalledOne)
{
    installResource(FakeProductServer::defaultPromptsBody("installed"));
    // With the server failing and no kept copy, every call tries the server again and then falls
    // back to the installed resource, hence two requests after two calls.
    server.promptsStatus = 500;
    {
        PromptManager manager(server.url(), context());
        EXPECT_EQ(version(manager), "installed");
        EXPECT_TRUE(log.contains("Failed to fetch prompts from server: Server error: 500"));
        EXPECT_TRUE(log.contains("Using bundled prompts (vinstalled)"));
        EXPECT_EQ(version(manager), "installed");
        EXPECT_EQ(server.promptRequests(), 2);
    }
    storeCopy("stale", 5h);
    server.promptsStatus = 200;
    // This reply parses as JSON yet is not taken: the five-hour-old kept copy answers, and
    // defaults still hold it instead of the rejected body.
    server.promptsBody = R"({"version":"broken","templates":{"original":"a","relight":"b"}})";
    PromptManager manager(server.url(), context());
    EXPECT_EQ(version(manager), "stale");
    EXPECT_TRUE(log.contains("Using cached prompts (vstale)"));
    EXPECT_EQ(defaults.data(PromptManager::cacheKey)->bytes, FakeProductServer::defaultPromptsBody("stale"));
}

TEST_F(PromptManagerTest, WithoutServerOrInstalledCopyTheCallFails)
{
    // The empty string installs nothing, and the other two write a file without templates and a
    // file that is not JSON; each must count as no installed copy. Port 1 on loopback gives no
    // server.
    for (const char* installed : { "", "{\"version\":\"1\"}", "not json" }) {
        if (*installed) installResource(installed);
        PromptManager manager("http://127.0.0.1:1", context());
        const auto result = manager.getPrompts({});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(describe(result.error()), "No bundled prompts available");
    }
}

TEST_F(PromptManagerTest, TheInstalledCopyIsFoundInTheBuildTree)
{
    // programResources() looks the resource up in the build tree instead of the fixture's folder,
    // and the unusable address keeps the server out, so the prompts must come from the real
    // installed file.
    PromptManager manager("no address", { transport, defaults, clock, programResources(), bundle });
    const auto result = manager.getPrompts({});
    ASSERT_TRUE(result.ok()) << describe(result.error());
    EXPECT_NE(result.value().templates.original.find("{userPrompt}"), std::string::npos);
    EXPECT_NE(result.value().templates.relight.find("{phaseDescription}"), std::string::npos);
}

TEST(PromptTemplateFilling, ReplacesEachPlaceholderOnceFromLeftToRight)
{
    const struct {
        const char* templateText;
        std::map<std::string, std::string> variables;
        const char* expected;
    } cases[] = {
        { "{userPrompt} and {userPrompt}", { { "userPrompt", "sea" } }, "sea and sea" },
        { "{userPrompt} stays", { { "phaseDescription", "dawn" } }, "{userPrompt} stays" },
        { "{userPrompt}", { { "userPrompt", "{userPrompt}" } }, "{userPrompt}" },
        { "{a}{b}", { { "a", "{b}" }, { "b", "B" } }, "{b}B" },
        { "{{userPrompt}}", { { "userPrompt", "x" } }, "{x}" },
        { "open { brace", { { "userPrompt", "x" } }, "open { brace" },
        { "{UserPrompt}", { { "userPrompt", "x" } }, "{UserPrompt}" },
        { "", { { "userPrompt", "x" } }, "" },
    };
    // The cases show a single left-to-right pass. Replacement text is never scanned again, so a
    // value holding {b} stays literal. Names are case-sensitive, unknown names and unclosed braces
    // stay as written, and of doubled braces only the inner {name} is replaced.
    for (const auto& entry : cases)
        EXPECT_EQ(PromptManager::fillTemplate(entry.templateText, entry.variables), entry.expected)
            << entry.templateText;
}

} // namespace
} // namespace tl
