/*
 * Helpers for store tests: build key images and tweens, list their file names, and a fixture
 * wiring an AppState over in-memory defaults to an undo manager whose user events end only when
 * the test says so.
 */
#pragma once

#include "app/state/AppState.h"
#include "platform/Defaults.h"
#include "support/ManualEventLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tl::testing {

inline WallpaperImage keyImage(std::string name, std::optional<double> timeOfDay = std::nullopt)
{
    // Each call draws a fresh random id, so two images with the same name are still distinct.
    WallpaperImage image { .id = Uuid::random(), .fileName = std::move(name) };
    image.timeOfDay = timeOfDay;
    return image;
}

inline WallpaperImage tweenOf(const WallpaperImage& parent, std::string name)
{
    WallpaperImage image = keyImage(std::move(name));
    image.isTween = true;
    // A tween is linked to its parent by the parent's id.
    image.parentId = parent.id;
    return image;
}

inline std::vector<std::string> fileNames(const std::vector<WallpaperImage>& images)
{
    std::vector<std::string> names;
    for (const auto& image : images)
        names.push_back(image.fileName);
    return names;
}

// A store over in-memory defaults, with an undo manager whose user events end
// when the test calls endEvent().
class AppStateTest : public ::testing::Test {
protected:
    AppStateTest() { state.undoManager = undo; }

    void endEvent() { loop.finishEvent(); }

    std::vector<std::string> timeline() const { return fileNames(state.images.get()); }

    InMemoryDefaults defaults;
    ManualEventLoop loop;
    // Initialised after the loop it comes from, as members initialise in declaration order.
    std::shared_ptr<UndoManager> undo = loop.makeUndoManager();
    AppState state { defaults };
};

} // namespace tl::testing
