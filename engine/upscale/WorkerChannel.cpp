/*
 * Carries newline-terminated text lines over a socket descriptor that the channel owns and closes.
 * It also turns upscaling errors into a one-line form and parses them back. `send` writes a whole
 * line or reports that the peer is gone. `receive` buffers partial reads in `pending_` and hands
 * out one line per call.
 */
#include "engine/upscale/WorkerChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace tl {

WorkerChannel::WorkerChannel(int descriptor)
    : descriptor_(descriptor)
{
}

WorkerChannel::~WorkerChannel()
{
    // A negative descriptor means there is nothing to close.
    if (descriptor_ >= 0) close(descriptor_);
}

bool WorkerChannel::send(std::string_view line)
{
    std::string text(line);
    text += '\n';
    std::size_t sent = 0;
    // send may write only part of the text, so the loop carries on from `sent` until every byte,
    // newline included, is out.
    while (sent < text.size()) {
        // A worker that has gone must not take this process with it by a SIGPIPE.
        const ssize_t done = ::send(descriptor_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR) continue;
        // Zero or any error other than an interruption means the peer cannot be written to.
        if (done <= 0) return false;
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

std::optional<std::string> WorkerChannel::receive()
{
    for (;;) {
        // Lines already buffered are returned before any further read, so one recv that brought
        // several lines serves several calls.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t got = ::recv(descriptor_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        // recv returns 0 when the peer has closed; any partial line still in `pending_` is never
        // returned.
        if (got <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string errorLine(const UpscaleError& error)
{
    // An error of kind 2, scale 4 and path "/a.png" becomes "error 2 4 /a.png".
    return "error " + std::to_string(static_cast<int>(error.kind)) + " " + std::to_string(error.scale) + " "
        + error.path;
}

std::optional<UpscaleError> errorOfLine(std::string_view line)
{
    constexpr std::string_view prefix = "error ";
    if (!line.starts_with(prefix)) return std::nullopt;
    line.remove_prefix(prefix.size());
    int kind = 0, scale = 0;
    const auto [afterKind, kindError] = std::from_chars(line.data(), line.data() + line.size(), kind);
    // A kind must be followed by more text and lie between 0 and the value of `cancelled`;
    // anything else is not an error line.
    if (kindError != std::errc() || afterKind == line.data() + line.size() || kind < 0
        || kind > static_cast<int>(UpscaleError::Kind::cancelled))
        return std::nullopt;
    // The one character after the kind, the separating space, is skipped without being checked.
    const auto [afterScale, scaleError] = std::from_chars(afterKind + 1, line.data() + line.size(), scale);
    if (scaleError != std::errc()) return std::nullopt;
    const auto detailStart = static_cast<std::size_t>(afterScale - line.data());
    // When nothing follows the scale, the min keeps the start at the end, and the detail is empty.
    std::string detail(line.substr(std::min(detailStart + 1, line.size())));
    return UpscaleError { static_cast<UpscaleError::Kind>(kind), std::move(detail), scale };
}

} // namespace tl
