#include "desktop/LaunchWords.h"

#include "platform/Text.h"

#include <algorithm>

namespace tl::desktop {

namespace {

// A program whose path holds what a launch line cannot carry: the user is told to move it.
DesktopError refusedProgram(std::string_view word, const std::string& holds)
{
    return { DesktopError::Kind::fileSystem,
        "\"" + validUtf8(word) + "\" holds " + holds + "; move the program to a folder whose path has none." };
}

Result<void, DesktopError> plainText(std::string_view word, std::string_view where)
{
    const bool control = std::any_of(
        word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (!control && isValidUtf8(word)) return {};
    return refusedProgram(word, "a character that " + std::string(where) + " cannot hold");
}

// The text of a double-quoted word that starts `line`, each backslash taking the next character as
// it is and `doubled` characters standing for one.
std::optional<std::string> quotedWord(std::string_view line, std::string_view doubled)
{
    if (!line.starts_with('"')) return std::nullopt;
    std::string word;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') return word;
        if (c == '\\' || (doubled.find(c) != std::string_view::npos && i + 1 < line.size() && line[i + 1] == c)) {
            if (++i == line.size()) return std::nullopt;
        }
        word += line[i];
    }
    return std::nullopt;
}

} // namespace

Result<std::string, DesktopError> unitExecWord(std::string_view word)
{
    if (auto plain = plainText(word, "a systemd unit"); !plain) return plain.error();
    if (word.find_first_of("\"'\\") != std::string_view::npos)
        return refusedProgram(word, "a quote or a backslash, which systemd refuses in a program's path");
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '%') quoted += c;
        quoted += c;
    }
    return quoted + "\"";
}

Result<std::string, DesktopError> desktopExecWord(std::string_view word)
{
    if (auto plain = plainText(word, "an autostart entry"); !plain) return plain.error();
    if (word.find('%') != std::string_view::npos)
        return refusedProgram(word, "a \"%\", which an autostart entry cannot hold");
    std::string quoted = "\"";
    for (const char c : word) {
        // The shell's escape, then the entry's own escape of that backslash (and of a backslash itself).
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

std::optional<std::string> firstUnitExecWord(std::string_view line)
{
    return quotedWord(line, "%");
}

std::optional<std::string> firstDesktopExecWord(std::string_view line)
{
    // The entry's string escapes first: each "\\" stands for one backslash.
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') ++i;
        value += line[i];
    }
    return quotedWord(value, "");
}

} // namespace tl::desktop
