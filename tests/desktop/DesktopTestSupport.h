#pragma once

#include "desktop/RefreshSchedule.h"
#include "desktop/WallpaperSource.h"
#include "engine/sun/SunPosition.h"
#include "engine/sun/TimeTestSupport.h"
#include "platform/DesktopBackground.h"
#include "platform/LocationProvider.h"
#include "support/TestImageFiles.h"

#include <gnome-bg/gnome-bg-slide-show.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <opencv2/core.hpp>

#include <gio/gio.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tl::test {

// A wallpaper whose image i is a flat picture of grey level `levels[i]`, 48 x 27 pixels.
inline desktop::ImagePixels flatImages(std::vector<int> levels)
{
    auto shared = std::make_shared<const std::vector<int>>(std::move(levels));
    return [shared](std::size_t index) -> Result<cv::Mat, desktop::DesktopError> {
        return cv::Mat(27, 48, CV_8UC3, cv::Scalar::all(shared->at(index)));
    };
}

inline desktop::SunPlacement sunAt(Date instant, double latitude, double longitude)
{
    const SunPosition sun = sunPosition(instant, TimeZone::utc(), latitude, longitude);
    return { sun.elevation, sun.azimuth };
}

// Key frames taken at these UTC times of 21 June 2026 at `madeAt`, at the sun's real position there.
inline desktop::SolarSchedule solsticeProject(Location madeAt)
{
    const int madeFor[][2] = { { 3, 0 }, { 5, 0 }, { 8, 0 }, { 11, 40 }, { 15, 30 }, { 19, 0 }, { 23, 40 } };
    desktop::SolarSchedule schedule;
    for (const auto& [hour, minute] : madeFor)
        schedule.frames.push_back({ schedule.frames.size(),
            sunAt(clockDate(2026, 6, 21, hour, minute, 0), madeAt.latitude, madeAt.longitude) });
    return schedule;
}

// Every file in `folder` and below, by its path inside it, with its bytes.
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = readBytes(entry);
    return files;
}

// A desktop setting held in memory: records what it was asked to set, keeps GNOME's keys as
// GSettings would, and refuses or cannot be read when told to.
class RecordingBackground final : public DesktopBackground {
public:
    Result<GnomePictures, DesktopSettingError> gnomePictures() override
    {
        if (unreadable) return DesktopSettingError { "GNOME's background settings are not installed." };
        return current;
    }
    Result<void, DesktopSettingError> restoreGnomePictures(const GnomePictures& pictures) override
    {
        restored.push_back(pictures);
        current = pictures;
        return {};
    }
    Result<void, DesktopSettingError> setGnomePictures(
        const std::filesystem::path& picture, const std::filesystem::path& dark) override
    {
        gnomeCalls.push_back({ picture, dark });
        // Refused as a settings store that fails to commit is: the keys stay as they were.
        if (refusal) return DesktopSettingError { *refusal };
        current = { uriOf(picture), uriOf(dark), "zoom" };
        return {};
    }
    Result<void, DesktopSettingError> setPlasmaPackage(const std::filesystem::path& package) override
    {
        plasmaCalls.push_back(package);
        if (refusal) return DesktopSettingError { *refusal };
        return {};
    }

    static std::string uriOf(const std::filesystem::path& file)
    {
        gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
        std::string text = uri ? uri : "";
        g_free(uri);
        return text;
    }

    GnomePictures current { "file:///usr/share/backgrounds/earlier.jpg",
        "file:///usr/share/backgrounds/earlier-dark.jpg", "stretched" };
    bool unreadable = false;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> gnomeCalls;
    std::vector<GnomePictures> restored;
    std::vector<std::filesystem::path> plasmaCalls;
    std::optional<std::string> refusal;
};

// A user's folders: data, config and runtime, without a systemd user manager unless one is planted,
// and an executable command line in bin/. Commands the schedule runs are recorded, and answered
// with `answer` (a zero status and no output unless a test says otherwise).
struct FakeHome {
    FakeHome()
    {
        std::filesystem::create_directories(folders.program->parent_path());
        writeBytes(*folders.program, "#!/bin/sh\n");
        std::filesystem::permissions(*folders.program, std::filesystem::perms::owner_all);
    }
    void plantUserManager() const
    {
        std::filesystem::create_directories(*folders.runtimeFolder / "systemd");
        writeBytes(*folders.runtimeFolder / "systemd/private", "");
    }

    ScratchFolder scratch;
    std::filesystem::path data = scratch.path / "home/.local/share";
    desktop::ScheduleFolders folders { scratch.path / "home/.config", scratch.path / "run",
        scratch.path / "bin/tidelumine-cli" };
    std::vector<std::vector<std::string>> commands;
    desktop::ProgramRun answer { 0, "" };
    desktop::RefreshSchedule schedule { folders, [this](const std::vector<std::string>& command) {
                                           commands.push_back(command);
                                           return answer;
                                       } };
};

// GNOME's slideshow reader loses a few bytes of its own when a slideshow is freed, which no code
// of ours can give back: the leak checker looks away while one lives.
#if defined(__SANITIZE_ADDRESS__)
using GnomeReaderLeaksIgnored = __lsan::ScopedDisabler;
#else
struct GnomeReaderLeaksIgnored {
    ~GnomeReaderLeaksIgnored() { } // a guard like the real one, so no unused variable
};
#endif

// The file GNOME's own reader shows first in a slideshow, or "" when it cannot read the slideshow.
inline std::string firstSlideFile(const std::filesystem::path& slideshow)
{
    const GnomeReaderLeaksIgnored ignored;
    g_autoptr(GnomeBGSlideShow) show = gnome_bg_slide_show_new(slideshow.c_str());
    if (!gnome_bg_slide_show_load(show, nullptr)) return "";
    double progress = 0, duration = 0;
    gboolean fixed = FALSE;
    const char* from = nullptr;
    const char* to = nullptr;
    if (!gnome_bg_slide_show_get_slide(show, 0, 1920, 1080, &progress, &duration, &fixed, &from, &to)) return "";
    return from ? from : "";
}

} // namespace tl::test
