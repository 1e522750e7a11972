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

// What this process holds now: its mapped address space and its resident memory; none where
// /proc does not tell.
std::optional<MemoryNeed> processMemoryNow();

// Memory promised to the frames of exports while they are decoded and coded. A frame is admitted
// only when its need fits in the room beside what running frames have been promised and not yet
// taken: the room already lacks what they hold, so that part is not counted again. What they hold
// is what this process has grown by since the first of them was admitted; memory another program
// takes meanwhile shrinks the room and is never counted as theirs. x265 crashes instead of failing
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

    private:
        friend class FrameMemory;
        Reservation(FrameMemory* pool, MemoryNeed need);
        FrameMemory* pool_;
        MemoryNeed need_;
    };

    explicit FrameMemory(std::function<MemoryRoom()> room = memoryRoomNow,
        std::function<std::optional<MemoryNeed>()> held = processMemoryNow);

    // Waits while running frames leave too little; a stop request ends the wait.
    Result<Reservation, Refusal> reserve(MemoryNeed need, std::stop_token stop = {});

    // The pool every export of this process shares, for the outermost callers to hand on.
    static FrameMemory& shared();

private:
    bool fits(const MemoryNeed& need, const MemoryRoom& room, const std::optional<MemoryNeed>& held) const;
    void release(const MemoryNeed& need);

    std::function<MemoryRoom()> room_;
    std::function<std::optional<MemoryNeed>()> held_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    MemoryNeed promised_;
    // What this process held when the first of the running frames was admitted; its growth since
    // then is what they have taken of their promise.
    std::optional<MemoryNeed> heldBeforeFrames_;
    int holders_ = 0;
    std::uint64_t releases_ = 0;
};

// Waits in `pool` for a frame's memory; a stop request gives Cancelled, a need that never fits
// processingFailed with `refusal`.
Result<FrameMemory::Reservation, EngineError> admitFrame(
    FrameMemory& pool, MemoryNeed need, std::string refusal, std::stop_token stop);

} // namespace tl
