#pragma once

#include "engine/upscale/RealESRGAN512.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tl::test {

// The tiny models written by scripts/make-upscale-test-models.py.
inline std::filesystem::path fixtureModel(const std::string& name)
{
    return std::filesystem::path(TIDELUMINE_UPSCALE_FIXTURES) / name;
}

inline std::shared_ptr<const RealESRGAN512> loadFixture(const std::string& name)
{
    auto loaded = RealESRGAN512::load(fixtureModel(name));
    if (!loaded) return nullptr;
    return loaded.value();
}

inline cv::Mat randomImage(int width, int height, int type = CV_8UC3)
{
    cv::Mat image(height, width, type);
    cv::theRNG().state = 20240611;
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
    return image;
}

// Writes `image` to `file` with OpenCV's own encoder and returns the path.
inline std::filesystem::path writeImage(const std::filesystem::path& file, const cv::Mat& image)
{
    EXPECT_TRUE(cv::imwrite(file.string(), image));
    return file;
}

inline bool identical(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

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
