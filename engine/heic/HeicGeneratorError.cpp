/*
 * Turns a generator error into its user-facing text. Three kinds append their detail, two are
 * fixed text, and fileWriteFailed adds the path and the system reason only when each is present.
 */
#include "engine/heic/HeicGeneratorError.h"

namespace tl {

std::string HeicGeneratorError::description() const
{
    switch (kind) {
    case Kind::invalidConfiguration:
        return "Invalid configuration: " + detail;
    case Kind::imageLoadFailed:
        return "Failed to load image: " + detail;
    case Kind::processingFailed:
        return "Image processing failed: " + detail;
    case Kind::heicCreationFailed:
        return "Failed to create HEIC file";
    case Kind::metadataCreationFailed:
        return "Failed to create metadata";
    case Kind::fileWriteFailed: {
        std::string text = "Failed to write output file";
        if (!detail.empty()) text += " " + detail;
        if (reason) text += ": " + reason.message();
        return text;
    }
    }
    // Empty only for a kind outside the listed cases.
    return {};
}

} // namespace tl
