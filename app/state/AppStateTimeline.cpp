/*
 * Changes the timeline of images and the project around it. Each undoable operation takes a
 * snapshot first, changes the observables, re-sorts the timeline in time mode, sets the dirty flag
 * and then hands the snapshot to recordUndo; the snapshot must be taken before any change.
 * Opening, new and close start another project generation before assigning, so later work tied to
 * the old project can see that it was replaced. In time mode, normalizeImages keeps the images
 * ordered by their effective hour.
 */
#include "app/state/AppState.h"

#include "app/package/FrameFile.h"

#include <algorithm>

namespace tl {

void AppState::setImages(
    std::vector<WallpaperImage> newImages, std::optional<WallpaperMode> newMode, bool clearProjectPath)
{
    // Records no undo step. With clearProjectPath it starts another generation first and detaches
    // the project from its package, so the content counts as new, unsaved work.
    if (clearProjectPath) startAnotherProject();
    images = std::move(newImages);
    if (newMode) mode = *newMode;
    if (clearProjectPath) currentProjectPath = std::nullopt;
    pruneSelection();
    normalizeImages();
    isDirty = true;
}

void AppState::replaceImages(std::vector<WallpaperImage> newImages, const std::string& actionName, bool markDirty)
{
    Snapshot before = makeSnapshot();
    images = std::move(newImages);
    pruneSelection();
    normalizeImages();
    // With markDirty false the flag is written clear instead, so the replacement counts as what
    // the place holds while still getting an undo step.
    isDirty = markDirty;
    recordUndo(std::move(before), actionName);
}

void AppState::insertImages(std::vector<WallpaperImage> newImages, std::ptrdiff_t index, const std::string& actionName)
{
    // An empty insertion returns before taking a snapshot, so it leaves no undo step.
    if (newImages.empty()) return;
    Snapshot before = makeSnapshot();
    const auto count = static_cast<std::ptrdiff_t>(images.get().size());
    // Out-of-range indexes are clamped: -1 inserts at the front, and 99 appends to a 4-image
    // timeline.
    const auto position = std::clamp<std::ptrdiff_t>(index, 0, count);
    images.mutate([&](std::vector<WallpaperImage>& timeline) {
        timeline.insert(timeline.begin() + position, std::make_move_iterator(newImages.begin()),
            std::make_move_iterator(newImages.end()));
    });
    // In time mode the sort that follows can move the inserted images away from the requested
    // position.
    normalizeImages();
    isDirty = true;
    recordUndo(std::move(before), actionName);
}

void AppState::addImage(WallpaperImage image)
{
    Snapshot before = makeSnapshot();
    images.mutate([&](std::vector<WallpaperImage>& timeline) { timeline.push_back(std::move(image)); });
    normalizeImages();
    isDirty = true;
    recordUndo(std::move(before), "Add Image");
}

void AppState::addImage(const std::filesystem::path& file)
{
    // A file that cannot be read is dropped with no undo step; a readable one gets new-frame
    // defaults for the current mode before it is added.
    auto image = readFrameFile(file);
    if (!image) return;
    setNewFrameDefaults(*image, mode.get());
    addImage(std::move(*image));
}

void AppState::updateImage(const WallpaperImage& image)
{
    const auto index = indexOfImage(images.get(), image.id);
    // An id not in the timeline is ignored. The edited image replaces the old one whole, and the
    // re-sort picks up a changed hour.
    if (!index) return;
    Snapshot before = makeSnapshot();
    images.mutate([&](std::vector<WallpaperImage>& frames) { frames[*index] = image; });
    normalizeImages();
    isDirty = true;
    recordUndo(std::move(before), "Edit Image");
}

void AppState::deleteImage(const Uuid& id)
{
    // Unknown ids return early, so no empty undo step is recorded.
    if (!indexOfImage(images.get(), id)) return;
    Snapshot before = makeSnapshot();
    images.mutate([&](std::vector<WallpaperImage>& timeline) {
        std::erase_if(timeline, [&](const WallpaperImage& image) { return image.id == id; });
    });
    // The removed id also leaves the selection, which clears the anchor if nothing stays selected.
    removeFromSelection({ id });
    isDirty = true;
    recordUndo(std::move(before), "Delete Image");
}

void AppState::deleteAllTweens()
{
    std::set<Uuid> tweenIds;
    for (const auto& image : images.get()) {
        if (image.isTween) tweenIds.insert(image.id);
    }
    // Tweens are collected before the snapshot, so a timeline without any records nothing.
    if (tweenIds.empty()) return;
    Snapshot before = makeSnapshot();
    images.mutate([](std::vector<WallpaperImage>& timeline) {
        std::erase_if(timeline, [](const WallpaperImage& image) { return image.isTween; });
    });
    removeFromSelection(tweenIds);
    isDirty = true;
    recordUndo(std::move(before), "Delete All Tweens");
}

void AppState::setMode(WallpaperMode newMode)
{
    // Setting the same mode records nothing. Switching into time mode re-sorts the timeline, while
    // switching out keeps the current order.
    if (mode.get() == newMode) return;
    Snapshot before = makeSnapshot();
    mode = newMode;
    normalizeImages();
    isDirty = true;
    recordUndo(std::move(before), "Change Mode");
}

void AppState::reorderImages(const Uuid& moving, const Uuid& onto)
{
    if (moving == onto) return;
    const auto& timeline = images.get();
    const auto source = indexOfImage(timeline, moving);
    const auto target = indexOfImage(timeline, onto);
    if (!source || !target) return;
    // Tweens never move alone, and nothing is dropped onto a tween.
    if (timeline[*source].isTween || timeline[*target].isTween) return;

    Snapshot before = makeSnapshot();
    const auto sourceIndex = static_cast<std::ptrdiff_t>(*source);
    const auto targetIndex = static_cast<std::ptrdiff_t>(*target);
    // The moved group is the key image plus the tweens directly after it whose parent is that
    // image: a key at 2 with tweens at 3 and 4 gives a group of 3.
    auto groupEnd = *source + 1;
    while (groupEnd < timeline.size() && timeline[groupEnd].isTween && timeline[groupEnd].parentId == moving) {
        ++groupEnd;
    }
    const auto groupSize = static_cast<std::ptrdiff_t>(groupEnd - *source);

    images.mutate([&](std::vector<WallpaperImage>& frames) {
        const auto first = frames.begin() + sourceIndex;
        std::vector<WallpaperImage> group(std::make_move_iterator(first), std::make_move_iterator(first + groupSize));
        frames.erase(first, first + groupSize);
        const auto remaining = static_cast<std::ptrdiff_t>(frames.size());
        // Erasing the group shifts later positions down by its size, so a forward move subtracts
        // it. The group at 1 of size 2 moved onto 5 is inserted at 3, just before the image that
        // was at 5; either way, the group lands before the target.
        const auto insertion = std::clamp<std::ptrdiff_t>(
            sourceIndex < targetIndex ? targetIndex - groupSize : targetIndex, 0, remaining);
        frames.insert(
            frames.begin() + insertion, std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    });
    // No re-sort follows, so in time mode the new order lasts until the next operation that
    // normalizes.
    isDirty = true;
    recordUndo(std::move(before), "Reorder Images");
}

void AppState::applyOpenedProject(std::vector<WallpaperImage> openedImages, WallpaperMode openedMode,
    const std::filesystem::path& url, std::optional<std::string> magicPrompt, std::optional<std::string> magicSize,
    std::optional<std::int64_t> magicTweenCount, std::optional<std::string> magicStartingImageFileName,
    std::optional<std::string> record)
{
    // The snapshot is taken before startAnotherProject, so undoing the open brings back the
    // earlier project and its generation.
    Snapshot before = makeSnapshot();
    startAnotherProject();
    // A package opened again as this store last knew it holds the same content: the same version,
    // so undoing back to the earlier opening finds it saved too.
    const auto known = packageStates_.find(url);
    // Only a matching record reuses the version; otherwise contentVersion_ keeps its current
    // value.
    if (record && known != packageStates_.end() && known->second.record == *record)
        contentVersion_ = known->second.version;
    images = std::move(openedImages);
    mode = openedMode;
    currentProjectPath = url;
    selectedImageIds.set({});
    lastSelectedImageId = std::nullopt;
    // Cleared after currentProjectPath is set, so place() at this point is the opened package.
    isDirty = false;
    lastMagicPrompt = std::move(magicPrompt).value_or("");
    lastMagicSize = std::move(magicSize).value_or(std::string(defaultMagicSize));
    lastMagicTweenCount = magicTweenCount.value_or(defaultMagicTweenCount);
    lastMagicStartingImageFileName = std::move(magicStartingImageFileName).value_or("");
    // The record is stored with the version just settled on, so opening the same record again
    // reuses that version.
    if (record) packageStates_[url] = { contentVersion_, std::move(*record) };
    recordUndo(std::move(before), "Open Project");
}

void AppState::newProject(const std::string& actionName)
{
    resetProject(actionName);
}

void AppState::closeProject(const std::string& actionName)
{
    resetProject(actionName);
}

// New and close reset the same way, as one undoable step: an empty timeline, time mode, no path,
// no selection and default generation settings.
void AppState::resetProject(const std::string& actionName)
{
    Snapshot before = makeSnapshot();
    startAnotherProject();
    images.set({});
    mode = WallpaperMode::time;
    currentProjectPath = std::nullopt;
    selectedImageIds.set({});
    lastSelectedImageId = std::nullopt;
    isDirty = false;
    lastMagicPrompt = std::string();
    lastMagicSize = std::string(defaultMagicSize);
    lastMagicTweenCount = defaultMagicTweenCount;
    lastMagicStartingImageFileName = std::string();
    recordUndo(std::move(before), actionName);
}

void AppState::normalizeImages()
{
    // Only time mode is sorted; other modes keep the user's order.
    if (mode.get() != WallpaperMode::time) return;
    const auto& timeline = images.get();
    // Each hour is computed once, by position, so duplicate ids from a hand-edited file still sort.
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(timeline.size());
    for (std::size_t i = 0; i < timeline.size(); ++i)
        order.emplace_back(effectiveHour(timeline[i]), i);
    // The stable sort keeps images with equal hours in their earlier relative order, so two frames
    // both at 12.0 stay as they were.
    std::ranges::stable_sort(order, {}, &std::pair<double, std::size_t>::first);

    std::vector<WallpaperImage> sorted;
    sorted.reserve(timeline.size());
    for (const auto& entry : order)
        sorted.push_back(timeline[entry.second]);
    images = std::move(sorted);
}

int AppState::keyImageCount() const
{
    // Counts the images whose isTween is false: 3 keys and 4 tweens give 3.
    return static_cast<int>(std::ranges::count(images.get(), false, &WallpaperImage::isTween));
}

bool AppState::hasMultipleKeyImages() const
{
    return keyImageCount() > 1;
}

} // namespace tl
