#pragma once

#include "engine/EngineError.h"
#include "platform/MemoryRoom.h"
#include "platform/Result.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace tl {

struct MemoryNeed {
    std::uint64_t addressSpace = 0;
    std::uint64_t resident = 0;

    MemoryNeed& operator+=(const MemoryNeed& other)
    {
        addressSpace += other.addressSpace;
        resident += other.resident;
        return *this;
    }
};

// What x265 takes to code one frame from its decoded pixels, those included;
// EncoderMemory.cpp gives the measurements behind it. It is more than decoding the frame takes at
// every size, and the decoder's working memory is gone before x265 starts, so it is also what
// decoding a frame and then coding it needs.
MemoryNeed encoderMemoryNeed(int width, int height, int threads);
// What decoding a picture of this stored size takes at its peak, the decoded frame included.
MemoryNeed decodeMemoryNeed(std::int64_t width, std::int64_t height);

// Memory promised to the frames of exports while they are decoded and coded. A frame is admitted
// only when its claim fits in the machine's free memory beside what running frames have claimed and
// do not hold yet: each frame says how much of its own claim it holds (its whole claim, as measured
// for its canvas, once the encoder runs), and the free memory already lacks that part. Memory
// anything else takes meanwhile, another program or this one outside the frames, only shrinks the
// free memory and is never counted as a frame's. x265 crashes instead of failing
// when an allocation fails, and the kernel kills the program where a cgroup runs out, so a frame
// must not start without its room.
class FrameMemory {
public:
    enum class Refusal {
        tooLarge, // does not fit even with nothing else running
        cancelled,
    };

    class Reservation {
    public:
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&&) = delete;
        ~Reservation();

        // The frame now holds `held` of its claim (at most all of it).
        void holding(MemoryNeed held);

    private:
        friend class FrameMemory;
        Reservation(FrameMemory* pool, MemoryNeed need);
        FrameMemory* pool_;
        MemoryNeed need_;
        MemoryNeed held_;
    };

    explicit FrameMemory(std::function<MemoryRoom()> room = memoryRoomNow);

    // Waits while running frames leave too little; a stop request ends the wait.
    Result<Reservation, Refusal> reserve(MemoryNeed need, std::stop_token stop = {});

    // The pool every export of this process shares, for the outermost callers to hand on.
    static FrameMemory& shared();

private:
    bool fits(const MemoryNeed& need, const MemoryRoom& room) const;
    void release(const MemoryNeed& need, const MemoryNeed& held);

    std::function<MemoryRoom()> room_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // The running frames' claims, and the part of them they say they hold.
    MemoryNeed promised_;
    MemoryNeed held_;
    int holders_ = 0;
    std::uint64_t releases_ = 0;
};

// Waits in `pool` for a frame's memory; a stop request gives Cancelled, a need that never fits
// processingFailed with `refusal`.
Result<FrameMemory::Reservation, EngineError> admitFrame(
    FrameMemory& pool, MemoryNeed need, std::string refusal, std::stop_token stop);

} // namespace tl
