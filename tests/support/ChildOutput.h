#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace tl::test {

// What a forked child writes to the descriptor it is given before it exits with 0; nothing when it
// fails. `inChild` runs in the child (only system calls: the test's other threads may hold any lock
// at the fork) and must end it with _exit.
inline std::optional<std::string> outputOfChild(const std::function<void(int output)>& inChild)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        inChild(output[1]);
        _exit(126);
    }
    close(output[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace tl::test
