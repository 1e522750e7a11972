/*
 * Counts busy time once however many Passes overlap: the first to start stamps busySince_ and the
 * last to end adds the span to busy_, while secondsPerTile divides that by tilesRun_.
 */
#include "engine/upscale/TileClock.h"

namespace tl {

TileClock::Pass::Pass(TileClock& clock)
    : clock_(clock)
{
    const std::lock_guard lock(clock_.mutex_);
    if (clock_.runningPasses_++ == 0) clock_.busySince_ = Clock::now();
}

TileClock::Pass::~Pass()
{
    const std::lock_guard lock(clock_.mutex_);
    if (--clock_.runningPasses_ == 0) clock_.busy_ += Clock::now() - clock_.busySince_;
}

void TileClock::Pass::tileRun()
{
    const std::lock_guard lock(clock_.mutex_);
    ++clock_.tilesRun_;
}

std::optional<double> TileClock::secondsPerTile() const
{
    const std::lock_guard lock(mutex_);
    if (tilesRun_ == 0) return std::nullopt;
    auto busy = busy_;
    // Counts the span still open too, so the figure stays current in the middle of a pass.
    if (runningPasses_ > 0) busy += Clock::now() - busySince_;
    return std::chrono::duration<double>(busy).count() / static_cast<double>(tilesRun_);
}

} // namespace tl
