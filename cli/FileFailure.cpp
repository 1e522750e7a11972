#include "cli/FileFailure.h"

#include "app/package/ProjectPackage.h"
#include "platform/HeifDecoding.h"
#include "platform/ImageDecodingBmp.h"
#include "platform/ImageDecodingPng.h"
#include "platform/ImageDecodingTiff.h"
#include "platform/ImageDecodingWebp.h"
#include "platform/JsonNesting.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& file)
{
    return "“" + escapedForDisplay(file.string()) + "”";
}

// The first bytes of `file`, or why it cannot be read. Opened without blocking, so a FIFO in its
// place is no wait for a writer.
std::variant<std::vector<std::uint8_t>, std::error_code> head(const fs::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::error_code(errno, std::generic_category());
    std::vector<std::uint8_t> bytes(64);
    const ssize_t count = ::read(descriptor, bytes.data(), bytes.size());
    const int cause = errno;
    ::close(descriptor);
    if (count < 0) return std::error_code(cause, std::generic_category());
    bytes.resize(static_cast<std::size_t>(count));
    return bytes;
}

std::optional<std::string> pictureKind(const std::vector<std::uint8_t>& head)
{
    if (isPngFile(head)) return "PNG";
    if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) return "JPEG";
    if (isTiffFile(head)) return "TIFF";
    if (isWebpFile(head)) return "WebP";
    if (isBmpFile(head)) return "BMP";
    return std::nullopt;
}

// Where a text stops being JSON, as "line L, column C" (columns in characters), or none when it
// parses; a text nested too deep is not parsed at all.
std::optional<std::string> jsonFaultPlace(const std::string& text)
{
    if (jsonNestsDeeperThan(text)) return std::nullopt;
    std::size_t at = 0;
    try {
        [[maybe_unused]] const auto parsed = nlohmann::json::parse(text);
        return std::nullopt;
    } catch (const nlohmann::json::parse_error& error) {
        at = std::min(error.byte > 0 ? error.byte - 1 : 0, text.size());
    }
    const std::string_view before(text.data(), at);
    const auto lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const auto line = std::ranges::count(before, '\n') + 1;
    // UTF-8 continuation bytes belong to the character before them.
    const auto column = std::ranges::count_if(before.substr(lineStart), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

CommandFailure heicFailure(const fs::path& heic, const std::string& message)
{
    const auto bytes = head(heic);
    if (const auto* error = std::get_if<std::error_code>(&bytes)) return { quoted(heic) + ": " + error->message() };
    const auto& first = std::get<std::vector<std::uint8_t>>(bytes);
    if (!isHeifFile(first)) {
        const auto kind = pictureKind(first);
        return { quoted(heic) + " is not a HEIC image: "
            + (kind ? "it is a " + *kind + " picture." : std::string("it is no picture at all.")) };
    }
    return { quoted(heic) + ": " + message };
}

CommandFailure packageFailure(const fs::path& package, const std::string& message)
{
    const fs::path record = package / projectRecordName;
    // A record that cannot be read was the failure, and its message names it already.
    const auto text = package_detail::readRecordText(record);
    if (!text) return { message };
    const auto place = jsonFaultPlace(text.value());
    return { quoted(record) + (place ? ", " + *place : std::string()) + ": " + message };
}

std::optional<CommandFailure> folderFailure(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && ::access(folder.c_str(), W_OK | X_OK) != 0) error = std::error_code(errno, std::generic_category());
    if (error) return CommandFailure { quoted(folder) + ": " + error.message() };
    return std::nullopt;
}

} // namespace tl::cli
