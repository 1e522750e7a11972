/*
 * Turns an upscale error into the message shown to the user, adding the stored path or factor for
 * the kinds that carry one.
 */
#include "engine/preprocess/UpscaleError.h"

namespace tl {

std::string UpscaleError::description() const
{
    switch (kind) {
    case Kind::imageLoadFailed:
        return "Failed to load input image: " + path;
    case Kind::unsupportedScale:
        return "Unsupported upscale factor: " + std::to_string(scale) + "x.";
    case Kind::modelLoadFailed:
        return "Upscaling model failed to load.";
    case Kind::missingOutput:
        return "Upscaling model did not return an output image.";
    case Kind::imageCreateFailed:
        return "Failed to render upscaled image.";
    case Kind::outputWriteFailed:
        return "Failed to write upscaled image to disk.";
    case Kind::invalidInputSize:
        return "Input image is smaller than the 512x512 tile size.";
    case Kind::workerMissing:
        return "The upscaler's program is missing: " + path;
    case Kind::workerEnded:
        return "The upscaler's program ended during the upscale: " + path;
    case Kind::cancelled:
        return "Cancelled";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace tl
