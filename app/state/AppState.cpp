/*
 * Holds the project's observable state and turns its changes into undo steps. makeSnapshot copies
 * the fields, assign writes them back and recomputes the dirty flag, and recordUndo hands a shared
 * snapshot to the current undo manager. A batch keeps one snapshot from beginBatch to endBatch, so
 * many edits become one step, or abandonBatch puts that snapshot back without a step.
 */
#include "app/state/AppState.h"

#include <algorithm>
#include <utility>

namespace tl {

AppState::AppState(Defaults& defaults)
    : defaults_(defaults)
{
    selectedImageIds.setDidSet([this](const std::set<Uuid>& oldSelection) { applySelectionChangeRule(oldSelection); });
    const auto persistGenerationState = [this](const std::optional<std::string>&) { saveGenerationState(); };
    currentGenerationJobId.setDidSet(persistGenerationState);
    currentGenerationIdempotencyKey.setDidSet(persistGenerationState);
    currentGenerationLastEventId.setDidSet(persistGenerationState);
    isDirty.setDidSet([this](bool) { noteDirtyFlagWrite(); });
    keptVersions_[place()] = contentVersion_;

    loadRecentProjects();
    loadGenerationState();
}

AppState::~AppState()
{
    // Registered actions point at this store, and any manager it used may outlive it.
    for (const auto& registered : registeredManagers_) {
        // Managers that are already destroyed fail to lock and are skipped; live ones drop every
        // action registered with this store as target.
        if (const auto manager = registered.lock()) manager->removeAllActions(this);
    }
}

AppState::Snapshot AppState::makeSnapshot() const
{
    return Snapshot {
        .images = images.get(),
        .mode = mode.get(),
        .selectedImageIds = selectedImageIds.get(),
        .lastSelectedImageId = lastSelectedImageId.get(),
        .currentProjectPath = currentProjectPath.get(),
        .contentVersion = contentVersion_,
        .lastMagicPrompt = lastMagicPrompt.get(),
        .lastMagicSize = lastMagicSize.get(),
        .lastMagicTweenCount = lastMagicTweenCount.get(),
        .lastMagicStartingImageFileName = lastMagicStartingImageFileName.get(),
        .projectGeneration = projectGeneration_,
    };
}

void AppState::restore(const Snapshot& snapshot, const std::string& actionName)
{
    // The state being left is captured before assign overwrites it.
    Snapshot current = makeSnapshot();
    assign(snapshot);
    // Registered while the manager replays, so this becomes the opposite step.
    recordUndo(std::move(current), actionName);
}

void AppState::assign(const Snapshot& snapshot)
{
    projectGeneration_ = snapshot.projectGeneration;
    contentVersion_ = snapshot.contentVersion;
    images = snapshot.images;
    mode = snapshot.mode;
    selectedImageIds = snapshot.selectedImageIds;
    lastSelectedImageId = snapshot.lastSelectedImageId;
    currentProjectPath = snapshot.currentProjectPath;
    lastMagicPrompt = snapshot.lastMagicPrompt;
    lastMagicSize = snapshot.lastMagicSize;
    lastMagicTweenCount = snapshot.lastMagicTweenCount;
    lastMagicStartingImageFileName = snapshot.lastMagicStartingImageFileName;
    // A save made since the snapshot may have written this state or another one over it.
    refreshDirtyFlag();
}

void AppState::startAnotherProject()
{
    // Both values come from counters that assign never restores. So after an undo brings back
    // older values, the next project still gets unused numbers: with generations 1 and 2, undo
    // back to 1, and the next one is 3.
    projectGeneration_ = ++lastProjectGeneration_;
    contentVersion_ = ++lastContentVersion_;
}

void AppState::recordUndo(Snapshot before, const std::string& actionName)
{
    const auto manager = undoManager.lock();
    if (!manager) return;
    // owner_before is false both ways only when both share one control block, so a manager is
    // registered once however often it records.
    const bool known = std::ranges::any_of(registeredManagers_, [&](const std::weak_ptr<UndoManager>& registered) {
        return !registered.owner_before(manager) && !manager.owner_before(registered);
    });
    if (!known) registeredManagers_.push_back(manager);
    // The undo closure owns the snapshot, while undoSnapshots_ only watches it; entries whose
    // closures are gone are pruned on each record.
    auto held = std::make_shared<const Snapshot>(std::move(before));
    std::erase_if(undoSnapshots_, [](const std::weak_ptr<const Snapshot>& snapshot) { return snapshot.expired(); });
    undoSnapshots_.push_back(held);
    manager->registerUndo(this, [this, held, actionName] { restore(*held, actionName); });
    manager->setActionName(actionName);
}

void AppState::beginBatch(std::optional<std::string> actionName)
{
    // Only the outermost batch takes a snapshot; a nested beginBatch changes nothing, its action
    // name included.
    if (batchSnapshot_) return;
    batchSnapshot_ = makeSnapshot();
    batchActionName_ = std::move(actionName);
}

void AppState::endBatch()
{
    if (!batchSnapshot_) return;
    // The whole batch becomes one step, named Update when beginBatch got no name.
    recordUndo(std::move(*batchSnapshot_), batchActionName_.value_or("Update"));
    batchSnapshot_.reset();
    batchActionName_.reset();
}

void AppState::abandonBatch()
{
    if (!batchSnapshot_) return;
    // The batch is cleared before assign runs, so it is already closed while assign's setters
    // fire; no undo step is recorded.
    const Snapshot before = std::move(*batchSnapshot_);
    batchSnapshot_.reset();
    batchActionName_.reset();
    assign(before);
}

} // namespace tl
