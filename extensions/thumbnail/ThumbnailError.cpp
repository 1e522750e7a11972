/*
 * Maps each thumbnail failure to its numeric exit status and to a sentence for standard error.
 */
#include "extensions/thumbnail/ThumbnailError.h"

namespace tl::thumbnail {

int code(ThumbnailError error)
{
    // The enumerators' values 1 to 3 are the codes themselves.
    return static_cast<int>(error);
}

QString message(ThumbnailError error)
{
    switch (error) {
    case ThumbnailError::failedToLoadProject:
        return QStringLiteral("not a project package (a folder holding a readable project.json); this program "
                              "makes thumbnails of projects only");
    case ThumbnailError::noImages:
        return QStringLiteral("the project holds no images");
    case ThumbnailError::failedToLoadImage:
        return QStringLiteral("the project's chosen frame cannot be read as a picture");
    }
    // Reached only for a value outside the three enumerators, which gives an empty message.
    return {};
}

} // namespace tl::thumbnail
