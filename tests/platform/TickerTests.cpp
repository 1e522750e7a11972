/*
 * Checks two things about Ticker: destroying it stops the periodic calls, and a call that throws
 * ends the ticking after that single call, with the exception text turning up once in the log
 * instead of escaping the ticker's thread.
 */
#include "platform/Log.h"
#include "platform/Ticker.h"
#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tl {
namespace {

TEST(TickerTest, TicksUntilItGoesAndAThrowingCallEndsOnlyTheTicking)
{
    std::atomic<int> calls = 0;
    {
        const Ticker ticker(std::chrono::milliseconds(1), [&] { ++calls; });
        while (calls < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taken once the ticker's scope has closed; any later increment would show up as a difference
    // after the 20 ms wait.
    const int afterwards = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, afterwards) << "a ticker that is gone still ticked";

    std::vector<std::string> lines;
    std::atomic<bool> logged = false;
    const LogCapture capture([&](const std::string& line) {
        lines.push_back(line);
        logged = true;
    });
    std::atomic<int> throws = 0;
    {
        const Ticker ticker(std::chrono::milliseconds(1), [&] {
            ++throws;
            throw std::runtime_error("the line could not be made");
        });
        // Bounded by hangLimit, so a ticker that never logs fails the test instead of hanging it.
        const auto giveUp = std::chrono::steady_clock::now() + testing::hangLimit;
        while (!logged && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A ticker that went on after the throw would tick again meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(lines, std::vector<std::string> { "Stopped a progress ticker: the line could not be made" });
}

} // namespace
} // namespace tl
