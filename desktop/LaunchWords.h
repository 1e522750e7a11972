#pragma once

#include "desktop/DesktopError.h"
#include "platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tl::desktop {

// The program word of a systemd unit's ExecStart: double-quoted, with specifiers' `%` doubled
// (systemd expands no variables in it). systemd refuses a program whose path holds a quote or a
// backslash, as it does control characters and bytes that are not UTF-8: such a path is refused.
Result<std::string, DesktopError> unitExecWord(std::string_view word);

// One word of a desktop entry's Exec: double-quoted with the shell's reserved characters escaped,
// then escaped again as every string value of the entry is. GLib checks the program before field
// codes are expanded, so a `%` cannot be written at all; nor can control characters or bytes that
// are not UTF-8.
Result<std::string, DesktopError> desktopExecWord(std::string_view word);

// The first word of a line written with the functions above, read back; none when it is not one.
std::optional<std::string> firstUnitExecWord(std::string_view line);
std::optional<std::string> firstDesktopExecWord(std::string_view line);

} // namespace tl::desktop
