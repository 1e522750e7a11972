#pragma once

#include "support/HangLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tl::testing {

// What anyone may put under a name this program reads: each kind once hung, flooded or misled it.
enum class Planted { fifo, linkToDevice, hugeFile, folder };

inline std::string plantedName(const ::testing::TestParamInfo<Planted>& row)
{
    constexpr const char* names[] = { "Fifo", "LinkToDevice", "HugeFile", "Folder" };
    return names[static_cast<int>(row.param)];
}

// Puts `kind` at `file`, after removing what was there. The huge file is sparse: 8 GB that take no
// room, which only a reader going to its end would notice.
inline bool plant(const std::filesystem::path& file, Planted kind)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    switch (kind) {
    case Planted::fifo:
        return ::mkfifo(file.c_str(), 0600) == 0;
    case Planted::linkToDevice:
        std::filesystem::create_symlink("/dev/zero", file, ignored);
        return !ignored;
    case Planted::hugeFile: {
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool made = descriptor >= 0 && ::ftruncate(descriptor, off_t { 8 } << 30) == 0;
        if (descriptor >= 0) ::close(descriptor);
        return made;
    }
    case Planted::folder:
        return std::filesystem::create_directory(file, ignored);
    }
    return false;
}

// Runs `work` on a thread of its own: a hang ends the whole run, which is then reported, instead of
// waiting for good.
inline void endsWithoutHanging(const std::function<void()>& work)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(hangLimit) != std::future_status::ready) {
        ADD_FAILURE() << "hung";
        std::_Exit(EXIT_FAILURE);
    }
    done.get();
}

} // namespace tl::testing
