#include "engine/heic/EncoderMemory.h"

#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace tl {
namespace {

constexpr std::uint64_t mb = std::uint64_t { 1 } << 20;
constexpr std::uint64_t gb = std::uint64_t { 1 } << 30;

MemoryNeed resident(std::uint64_t bytes)
{
    return { .addressSpace = 0, .resident = bytes };
}

enum class Answer { admitted, tooLarge, cancelled };

// The pool's looks at the room and the answer to the frame asking. A frame held back makes the pool
// look again while it waits, so a test tells it from one let in without guessing how long either takes.
class PoolWatch {
public:
    void looked()
    {
        const std::lock_guard lock(mutex_);
        ++looks_;
        changed_.notify_all();
    }
    // A new frame asks: the answer is its own, and the looks are counted from here.
    int asked()
    {
        const std::lock_guard lock(mutex_);
        answer_.reset();
        return looks_;
    }
    void answer(Answer answer)
    {
        const std::lock_guard lock(mutex_);
        answer_ = answer;
        changed_.notify_all();
    }
    // The answer, or none once the pool has looked `looks` times in all without giving one.
    std::optional<Answer> answerBefore(int looks)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, testing::hangLimit, [&] { return answer_ || looks_ >= looks; });
        return answer_;
    }
    std::optional<Answer> answer()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, testing::hangLimit, [&] { return answer_.has_value(); });
        return answer_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int looks_ = 0;
    std::optional<Answer> answer_;
};

// Asks for a frame's memory on another thread and holds what it is given until it ends.
class Asking {
public:
    Asking(FrameMemory& pool, PoolWatch& watch, std::uint64_t bytes)
        : watch_(watch)
        , looksBefore_(watch.asked())
        , thread_([this, &pool, bytes](std::stop_token stop) {
            auto held = pool.reserve(resident(bytes), stop);
            if (held) held_.emplace(std::move(held).value());
            watch_.answer(held                                       ? Answer::admitted
                    : held.error() == FrameMemory::Refusal::tooLarge ? Answer::tooLarge
                                                                     : Answer::cancelled);
        })
    {
    }

    // Let in on the pool's first look at the room.
    bool admittedAtOnce() { return watch_.answerBefore(looksBefore_ + 2) == Answer::admitted; }
    // Held back: the pool looked at the room again without letting it in.
    bool heldBack() { return !watch_.answerBefore(looksBefore_ + 2); }
    std::optional<Answer> answer() { return watch_.answer(); }
    void stop() { thread_.request_stop(); }
    // The admitted frame now holds all of its claim.
    void holdsItsClaim(std::uint64_t bytes) { held_->holding(resident(bytes)); }

private:
    PoolWatch& watch_;
    int looksBefore_;
    std::optional<FrameMemory::Reservation> held_;
    std::jthread thread_;
};

// A machine the test sets by hand: its room.
class FakeMachine {
public:
    explicit FakeMachine(std::uint64_t room)
        : room_(room)
    {
    }
    MemoryRoom room()
    {
        watch.looked();
        return { .addressSpace = std::nullopt, .resident = room_.load() };
    }
    // A running frame, or anything else, takes memory from the room, or gives it back.
    void take(std::uint64_t bytes) { room_ -= bytes; }
    void giveBack(std::uint64_t bytes) { room_ += bytes; }
    PoolWatch watch;

private:
    std::atomic<std::uint64_t> room_;
};

TEST(FrameMemory, ARunningFrameIsCountedOnceWhetherOrNotItHasTakenItsMemoryYet)
{
    FakeMachine machine(10 * gb);
    FrameMemory pool([&] { return machine.room(); });
    auto first = pool.reserve(resident(4 * gb));
    ASSERT_TRUE(first);
    machine.take(4 * gb); // the room shows it and the frame says it holds it: the promise is kept
    first.value().holding(resident(4 * gb));
    Asking second(pool, machine.watch, 5 * gb);
    ASSERT_TRUE(second.admittedAtOnce()) << "a frame that fits beside the running one was held back";
    machine.take(5 * gb);
    second.holdsItsClaim(5 * gb);
    Asking third(pool, machine.watch, 2 * gb);
    EXPECT_TRUE(third.heldBack()) << "a frame was let in beyond the room";
    machine.giveBack(4 * gb);
    {
        const auto done = std::move(first).value();
    }
    EXPECT_EQ(third.answer(), Answer::admitted);
}

TEST(FrameMemory, AFrameWaitsForTheRoomOthersArePromisedAndAStopEndsTheWait)
{
    FakeMachine machine(8 * gb);
    FrameMemory pool([&] { return machine.room(); });
    auto running = pool.reserve(resident(5 * gb));
    ASSERT_TRUE(running);
    {
        Asking waiting(pool, machine.watch, 4 * gb);
        EXPECT_TRUE(waiting.heldBack());
        waiting.stop();
        EXPECT_EQ(waiting.answer(), Answer::cancelled) << "a stop did not end the wait";
    }
    Asking next(pool, machine.watch, 4 * gb);
    EXPECT_TRUE(next.heldBack());
    {
        const auto done = std::move(running).value();
    }
    EXPECT_EQ(next.answer(), Answer::admitted) << "a finished frame did not let the next one go";
}

TEST(FrameMemory, AFrameLargerThanTheRoomAloneIsRefusedAtOnceAndAnUnknownRoomLimitsNothing)
{
    FakeMachine machine(3 * gb);
    FrameMemory pool([&] { return machine.room(); });
    const auto refused = pool.reserve({ .addressSpace = 0, .resident = 3 * gb + 1 });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FrameMemory::Refusal::tooLarge);

    FrameMemory tight([] { return MemoryRoom { .addressSpace = 2 * gb, .resident = std::nullopt }; });
    EXPECT_FALSE(tight.reserve({ .addressSpace = 3 * gb, .resident = 100 * gb }));
    EXPECT_TRUE(tight.reserve({ .addressSpace = 2 * gb, .resident = 100 * gb }));
}

// Another program on the machine: a child process that, once asked, takes `bytes` with every page
// touched and holds them until it is told to end.
class OtherProgram {
public:
    explicit OtherProgram(std::size_t bytes)
    {
        int ask[2] = { -1, -1 }, ready[2] = { -1, -1 };
        if (::pipe2(ask, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) return;
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls safe after fork in a threaded process. Its copies of the test's ends go,
            // so the test closing its own ends it.
            ::close(ask[1]);
            ::close(ready[0]);
            char byte = 0;
            if (::read(ask[0], &byte, 1) != 1) ::_exit(1);
            void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) ::_exit(2);
            auto* pages = static_cast<volatile char*>(block);
            for (std::size_t at = 0; at < bytes; at += page)
                pages[at] = 1;
            if (::write(ready[1], "r", 1) != 1) ::_exit(3);
            while (::read(ask[0], &byte, 1) > 0) { }
            ::_exit(0);
        }
        ::close(ask[0]);
        ::close(ready[1]);
        ask_ = ask[1];
        ready_ = ready[0];
        before_ = residentBytes();
    }
    ~OtherProgram() { end(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool started() const { return pid_ > 0; }

    // Asks it to take its memory and waits until it holds all of it.
    bool take()
    {
        pollfd ready { .fd = ready_, .events = POLLIN, .revents = 0 };
        char byte = 0;
        return ::write(ask_, "t", 1) == 1 && ::poll(&ready, 1, static_cast<int>(testing::hangLimit.count())) == 1
            && ::read(ready_, &byte, 1) == 1;
    }

    // What it has taken since it started; nothing once it has ended.
    std::uint64_t taken() const
    {
        const std::uint64_t now = residentBytes();
        return now > before_ ? now - before_ : 0;
    }

    void end()
    {
        if (ask_ >= 0) ::close(std::exchange(ask_, -1));
        if (ready_ >= 0) ::close(std::exchange(ready_, -1));
        if (pid_ > 0) ::waitpid(std::exchange(pid_, -1), nullptr, 0);
    }

private:
    std::uint64_t residentBytes() const
    {
        std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
        std::uint64_t mapped = 0, resident = 0;
        if (pid_ <= 0 || !(statm >> mapped >> resident)) return 0;
        return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }

    pid_t pid_ = -1;
    int ask_ = -1;
    int ready_ = -1;
    std::uint64_t before_ = 0;
};

TEST(FrameMemory, MemoryAnotherProgramTakesIsNeverCountedAsTheRunningFramesOwn)
{
    // A machine of 1 GB beside this process, on which the other program runs; this process's own
    // memory is read as the pool reads it in an export.
    constexpr std::uint64_t machineBytes = 1 * gb;
    OtherProgram other(256 * mb);
    ASSERT_TRUE(other.started());
    PoolWatch watch;
    FrameMemory pool([&] {
        watch.looked();
        return MemoryRoom { .addressSpace = std::nullopt, .resident = machineBytes - other.taken() };
    });
    auto first = pool.reserve(resident(512 * mb)); // promised, not yet taken
    ASSERT_TRUE(first);
    ASSERT_TRUE(other.take());

    // 384 MB beside the first frame's 512 MB needs 896 MB; the other program left 768 MB.
    Asking second(pool, watch, 384 * mb);
    EXPECT_TRUE(second.heldBack()) << "the other program's 256 MB was counted as the running frame's own";
    other.end();
    EXPECT_EQ(second.answer(), Answer::admitted) << "the room the other program gave back was not seen";
}

// What this process holds now, as the kernel counts it.
std::uint64_t residentBytesNow()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t mapped = 0, resident = 0;
    statm >> mapped >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST(FrameMemory, MemoryThisProcessTakesOutsideTheFramesIsNeverCountedAsTheirs)
{
    // A machine of 1 GB beside what this process held at the start; the window or a library then
    // takes 256 MB of it while the first frame has taken none of its claim yet.
    constexpr std::uint64_t machineBytes = 1 * gb;
    const std::uint64_t before = residentBytesNow();
    PoolWatch watch;
    FrameMemory pool([&] {
        watch.looked();
        const std::uint64_t now = residentBytesNow();
        return MemoryRoom { .addressSpace = std::nullopt,
            .resident = machineBytes - (now > before ? now - before : 0) };
    });
    auto first = pool.reserve(resident(512 * mb));
    ASSERT_TRUE(first);
    constexpr std::size_t outside = 256 * mb;
    void* block = ::mmap(nullptr, outside, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, outside);

    // 384 MB beside the first frame's 512 MB needs 896 MB; 768 MB are left.
    Asking second(pool, watch, 384 * mb);
    EXPECT_TRUE(second.heldBack()) << "memory taken outside the frames was counted as the running frame's own";
    ::munmap(block, outside);
    EXPECT_EQ(second.answer(), Answer::admitted) << "the memory given back was not seen";
}

} // namespace
} // namespace tl
