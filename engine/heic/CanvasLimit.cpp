/*
 * Checks picture sizes against largestImageSide and largestImagePixels and words the message when
 * a size exceeds them. frameBeyondCanvasLimit checks the canvas first, then replays each frame's
 * upscale plan pass by pass. The first size past the limit is reported with the frame's name.
 */
#include "engine/heic/CanvasLimit.h"

#include "engine/preprocess/UpscalePlan.h"
#include "platform/ImageExtent.h"

#include <cmath>
#include <cstdio>

namespace tl {
namespace {

// Printed from the double: a header may claim a side that no 64-bit integer holds.
std::string sideText(double side)
{
    // A finite double printed with %.0f has at most 309 digits, so 400 bytes always hold it.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", side);
    return text;
}

std::string sizeText(PixelSize size)
{
    return sideText(size.width) + " × " + sideText(size.height) + " pixels";
}

std::string beyondLimit(const std::string& what, PixelSize size)
{
    return what + " " + sizeText(size) + ", more than the largest frame an export can prepare (" + canvasLimitText()
        + "). Choose a smaller canvas or turn upscaling off.";
}

} // namespace

bool fitsCanvasLimit(PixelSize size)
{
    // Compared before any rounding to an integer, which would wrap for sides past its range.
    const double width = std::round(size.width);
    // Rounded first, so a side a fraction above the limit that rounds to the limit still fits.
    const double height = std::round(size.height);
    return std::isfinite(width) && std::isfinite(height) && width <= static_cast<double>(largestImageSide)
        && height <= static_cast<double>(largestImageSide) && width * height <= static_cast<double>(largestImagePixels);
}

std::string canvasLimitText()
{
    // The limit is shown as the square holding that many pixels, its side rounded to a whole
    // number.
    const auto side = std::llround(std::sqrt(static_cast<double>(largestImagePixels)));
    return std::to_string(side) + " × " + std::to_string(side) + " pixels";
}

std::optional<std::string> frameBeyondCanvasLimit(const std::vector<NamedFrameSize>& frames,
    std::optional<PixelSize> targetSize, HeicUpscaleStrategy strategy, const std::set<int>& supportedScales)
{
    if (targetSize && !fitsCanvasLimit(*targetSize)) return beyondLimit("The canvas is", *targetSize);
    for (const NamedFrameSize& frame : frames) {
        PixelSize size = frame.size;
        for (const auto& step : UpscalePlan::make(strategy, size, targetSize, supportedScales).steps) {
            // Sizes compound pass by pass, so a frame that fits after its first pass but not its
            // second is reported with the size after the second.
            size = { size.width * step.scale, size.height * step.scale };
            if (!fitsCanvasLimit(size)) return beyondLimit(frame.name + " would be upscaled to", size);
        }
    }
    return std::nullopt;
}

} // namespace tl
