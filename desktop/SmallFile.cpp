/*
 * Turns readOwnFile's outcome into this module's errors: the text when it was read, none when the
 * file is missing, and a file-system error naming the file for every other failure.
 */
#include "desktop/SmallFile.h"

#include "platform/OwnFile.h"

#include <utility>

namespace tl::desktop {

Result<std::optional<std::string>, DesktopError> readSmallFile(const std::filesystem::path& file, std::size_t largest)
{
    auto text = readOwnFile(file, largest);
    if (text) return std::optional(std::move(text).value());
    if (text.error().kind == OwnFileError::Kind::missing) return std::optional<std::string>();
    return DesktopError { DesktopError::Kind::fileSystem,
        "\"" + file.string() + "\" is not a small regular file of this program's, so it is left unread." };
}

} // namespace tl::desktop
