#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tl {

// What one tile costs as the user waits for it: the time while at least one pass runs (decoding,
// tiles and writing alike), over the tiles run.
class TileClock {
public:
    // Marks one pass as running for as long as it lives.
    class Pass {
    public:
        explicit Pass(TileClock& clock);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        void tileRun();

    private:
        TileClock& clock_;
    };

    // None before the first tile.
    std::optional<double> secondsPerTile() const;

private:
    using Clock = std::chrono::steady_clock;

    mutable std::mutex mutex_;
    int runningPasses_ = 0;
    Clock::time_point busySince_ {};
    Clock::duration busy_ {};
    std::int64_t tilesRun_ = 0;
};

} // namespace tl
