/*
 * Keeps the set of selected image ids together with its anchor, lastSelectedImageId, which
 * extension starts from and selectedImage prefers. Single selection and extension replace the set
 * and set the anchor directly. Toggles and removals clear the anchor once the set empties, and
 * pruneSelection drops ids that the timeline no longer has.
 */
#include "app/state/AppState.h"

#include <algorithm>

namespace tl {
void AppState::applySelectionChangeRule(const std::set<Uuid>& oldSelection)
{
    // The anchor moves to the first newly added id in set order. If none was added, a
    // still-selected anchor stays; otherwise it becomes the lowest selected id or none. For
    // example, going from {A,B} with anchor A to {B} gives anchor B.
    const auto& selection = selectedImageIds.get();
    for (const auto& id : selection) {
        if (!oldSelection.contains(id)) {
            lastSelectedImageId = id;
            return;
        }
    }
    const auto& anchor = lastSelectedImageId.get();
    if (anchor && selection.contains(*anchor)) return;
    lastSelectedImageId = selection.empty() ? std::nullopt : std::optional<Uuid>(*selection.begin());
}

void AppState::pruneSelection()
{
    if (selectedImageIds.get().empty()) return;
    std::set<Uuid> kept;
    // Walking the timeline rather than the selection keeps only the ids of images that are still
    // present.
    for (const auto& image : images.get()) {
        if (selectedImageIds.get().contains(image.id)) kept.insert(image.id);
    }
    selectedImageIds = std::move(kept);
    if (selectedImageIds.get().empty()) lastSelectedImageId = std::nullopt;
}

void AppState::removeFromSelection(const std::set<Uuid>& ids)
{
    const auto& selection = selectedImageIds.get();
    // Returns before writing when none of the ids is selected, so the set is not rewritten
    // needlessly.
    if (std::ranges::none_of(ids, [&](const Uuid& id) { return selection.contains(id); })) return;
    selectedImageIds.mutate([&](std::set<Uuid>& selected) {
        for (const auto& id : ids) selected.erase(id);
    });
    if (selectedImageIds.get().empty()) lastSelectedImageId = std::nullopt;
}

void AppState::select(std::optional<Uuid> id)
{
    if (!id) {
        selectedImageIds.set({});
        lastSelectedImageId = std::nullopt;
        return;
    }
    selectedImageIds = std::set<Uuid>{*id};
    lastSelectedImageId = id;
}

void AppState::toggleSelection(const Uuid& id)
{
    if (selectedImageIds.get().contains(id)) {
        removeFromSelection({id});
        return;
    }
    selectedImageIds.mutate([&](std::set<Uuid>& selected) { selected.insert(id); });
    lastSelectedImageId = id;
}

void AppState::extendSelection(const Uuid& target)
{
    std::optional<Uuid> anchor = lastSelectedImageId.get();
    // Without an anchor, the lowest selected id stands in.
    if (!anchor && !selectedImageIds.get().empty()) anchor = *selectedImageIds.get().begin();

    const auto& timeline = images.get();
    const auto anchorIndex = anchor ? indexOfImage(timeline, *anchor) : std::nullopt;
    const auto targetIndex = indexOfImage(timeline, target);
    // If the anchor or the target is missing from the timeline, this falls back to a single
    // selection of the target.
    if (!anchorIndex || !targetIndex) {
        select(target);
        return;
    }
    // Both ends are included, whichever comes first: anchor at 5 and target at 2 select positions
    // 2 through 5. The anchor then moves to the target, so the next extension starts there.
    const auto [first, last] = std::minmax(*anchorIndex, *targetIndex);
    std::set<Uuid> range;
    for (std::size_t i = first; i <= last; ++i) range.insert(timeline[i].id);
    selectedImageIds = std::move(range);
    lastSelectedImageId = target;
}

std::optional<WallpaperImage> AppState::selectedImage() const
{
    const auto& selection = selectedImageIds.get();
    const auto& timeline = images.get();
    const auto& anchor = lastSelectedImageId.get();
    // An anchor that is no longer selected is ignored, and the lowest selected id present in the
    // timeline is used instead.
    if (anchor && selection.contains(*anchor)) {
        if (const auto index = indexOfImage(timeline, *anchor)) return timeline[*index];
    }
    if (selection.empty()) return std::nullopt;
    if (const auto index = indexOfImage(timeline, *selection.begin())) return timeline[*index];
    return std::nullopt;
}

}  // namespace tl
