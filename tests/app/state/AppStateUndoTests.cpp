/*
 * Checks how the app state records undo steps: steps within one user event merge, undo and redo
 * swap whole-state snapshots, batches gather changes under one name, and saves, recent projects
 * and generation ids stay out of the history. Most tests use the fixture's manager and close
 * events with endEvent; the AppStateLifetime tests build their own event loop and managers to
 * check what happens to steps once the store is destroyed.
 */
#include "support/AppStateFixture.h"

namespace tl::testing {
namespace {

using ::testing::ElementsAre;

// With no undo manager the change still applies, and attaching the manager afterwards does not
// record it.
TEST_F(AppStateTest, ChangeWithoutUndoManagerStandsAndCannotBeUndoneLater)
{
    state.undoManager.reset();
    state.setMode(WallpaperMode::appearance);
    EXPECT_EQ(state.mode.get(), WallpaperMode::appearance);

    state.undoManager = undo;
    endEvent();
    EXPECT_FALSE(undo->canUndo());
}

// Repeated undo and redo swap between the same two timelines under one name; undoing both steps
// returns to the empty, clean project.
TEST_F(AppStateTest, UndoAndRedoAlternateBetweenTheSameTwoStatesUnderOneName)
{
    state.addImage(keyImage("a.png"));
    endEvent();
    state.addImage(keyImage("b.png"));
    endEvent();
    EXPECT_EQ(undo->undoActionName(), "Add Image");

    for (int round = 0; round < 3; ++round) {
        undo->undo();
        EXPECT_THAT(timeline(), ElementsAre("a.png"));
        EXPECT_EQ(undo->redoActionName(), "Add Image");
        undo->redo();
        EXPECT_THAT(timeline(), ElementsAre("a.png", "b.png"));
        EXPECT_EQ(undo->undoActionName(), "Add Image");
    }
    undo->undo();
    undo->undo();
    EXPECT_TRUE(state.images.get().empty());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(state.isDirty.get());
}

// Two adds before one endEvent form a single step, so one undo removes both.
TEST_F(AppStateTest, StepsOfOneUserEventAreUndoneTogether)
{
    state.addImage(keyImage("a.png"));
    state.addImage(keyImage("b.png"));
    endEvent();
    undo->undo();
    EXPECT_TRUE(state.images.get().empty());
}

// Each step restores isDirty and the project path as they stood before it: undoing the mode change
// returns to the saved clean state, while undoing the add returns to no path.
TEST_F(AppStateTest, UndoRestoresDirtyFlagAndLocationThatHeldBeforeTheStep)
{
    state.addImage(keyImage("a.png"));
    endEvent();
    // A save writes these directly, outside undo.
    state.currentProjectPath = std::filesystem::path("/projects/Day.vorrind");
    state.isDirty = false;

    state.setMode(WallpaperMode::appearance);
    endEvent();
    EXPECT_TRUE(state.isDirty.get());

    undo->undo();
    EXPECT_FALSE(state.isDirty.get());
    EXPECT_EQ(state.currentProjectPath.get(), std::filesystem::path("/projects/Day.vorrind"));
    // Undoing past the save returns to the never-saved project.
    undo->undo();
    EXPECT_TRUE(state.images.get().empty());
    EXPECT_FALSE(state.currentProjectPath.get().has_value());
    // Redo returns to the state the undo left, saved location included.
    undo->redo();
    EXPECT_FALSE(state.isDirty.get());
    EXPECT_EQ(state.currentProjectPath.get(), std::filesystem::path("/projects/Day.vorrind"));
}

// The snapshot holds order, mode, selection and anchor, so undoing the switch gives back late
// before early even though time mode sorted them.
TEST_F(AppStateTest, UndoingAModeChangeGivesBackTheHandMadeOrderAndSelection)
{
    auto late = keyImage("late.png", 20.0);
    auto early = keyImage("early.png", 4.0);
    state.mode = WallpaperMode::appearance;
    state.addImage(late);
    state.addImage(early);
    state.select(late.id);
    state.toggleSelection(early.id);
    state.lastSelectedImageId = late.id;
    endEvent();

    // Switching to time mode sorts; undoing must give back the hand-made order.
    state.setMode(WallpaperMode::time);
    endEvent();
    EXPECT_THAT(timeline(), ElementsAre("early.png", "late.png"));
    undo->undo();
    EXPECT_THAT(timeline(), ElementsAre("late.png", "early.png"));
    EXPECT_EQ(state.mode.get(), WallpaperMode::appearance);
    EXPECT_EQ(state.selectedImageIds.get(), (std::set<Uuid>{late.id, early.id}));
    EXPECT_EQ(state.lastSelectedImageId.get(), late.id);
}

// The opened order late, early stands until the add sorts in time mode; undo puts that stored
// order back without sorting it.
TEST_F(AppStateTest, RestoreNeverResortsEvenInTimeMode)
{
    state.applyOpenedProject({keyImage("late.png", 20.0), keyImage("early.png", 4.0)}, WallpaperMode::time,
                             "/Day.vorrind", {}, {}, {}, {});
    endEvent();
    state.addImage(keyImage("noon.png", 12.0));
    endEvent();
    EXPECT_THAT(timeline(), ElementsAre("early.png", "noon.png", "late.png"));
    undo->undo();
    EXPECT_THAT(timeline(), ElementsAre("late.png", "early.png"));
}

// Recent projects and the generation job id stay out of snapshots, so undoing the add keeps both.
TEST_F(AppStateTest, RecentProjectsAndGenerationIdentifiersAreNeverUndone)
{
    state.addImage(keyImage("a.png"));
    state.addRecentProject("/projects/Day.vorrind");
    state.currentGenerationJobId = std::string("job-1");
    endEvent();
    undo->undo();
    EXPECT_TRUE(state.images.get().empty());
    ASSERT_EQ(state.recentProjects.get().size(), 1u);
    EXPECT_EQ(state.currentGenerationJobId.get(), "job-1");
}

// A nested beginBatch does not start a second step: one step is recorded under the first name, and
// undo returns to the state before the first beginBatch.
TEST_F(AppStateTest, BatchRecordsOneStepUnderTheFirstNameAndSnapshot)
{
    state.addImage(keyImage("before.png"));
    endEvent();

    state.beginBatch("Generate Timeline");
    state.setImages({keyImage("one.png")}, WallpaperMode::time, true);
    state.beginBatch("Other");
    state.setImages({keyImage("one.png"), keyImage("two.png")}, WallpaperMode::time, true);
    state.endBatch();
    EXPECT_FALSE(state.hasOpenBatch());
    endEvent();

    EXPECT_EQ(undo->undoActionName(), "Generate Timeline");
    undo->undo();
    EXPECT_THAT(timeline(), ElementsAre("before.png"));
    EXPECT_EQ(undo->redoActionName(), "Generate Timeline");
    undo->redo();
    EXPECT_THAT(timeline(), ElementsAre("one.png", "two.png"));
}

TEST_F(AppStateTest, SetImagesAloneRecordsNothing)
{
    state.setImages({keyImage("one.png")}, std::nullopt, false);
    endEvent();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(state.isDirty.get());
}

// endBatch with no open batch records nothing, while an empty batch still records a step named
// Update whose undo keeps the empty, clean state.
TEST_F(AppStateTest, EndBatchWithoutBeginDoesNothingAndEmptyBatchStillRecords)
{
    state.endBatch();
    endEvent();
    EXPECT_FALSE(undo->canUndo());

    state.beginBatch(std::nullopt);
    state.endBatch();
    endEvent();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), "Update");
    undo->undo();
    EXPECT_TRUE(state.images.get().empty());
    EXPECT_FALSE(state.isDirty.get());
}

// The batch closes even with no manager to record into.
TEST_F(AppStateTest, BatchClosesEvenWithoutUndoManager)
{
    state.undoManager.reset();
    state.beginBatch("Generate Timeline");
    state.endBatch();
    EXPECT_FALSE(state.hasOpenBatch());
}

// Destroying the store removes its steps from the manager, and a later undo has nothing to run.
TEST(AppStateLifetime, UndoManagerOutlivingTheStoreForgetsItsSteps)
{
    InMemoryDefaults defaults;
    ManualEventLoop loop;
    auto undo = loop.makeUndoManager();
    {
        AppState state{defaults};
        state.undoManager = undo;
        state.addImage(keyImage("a.png"));
        loop.finishEvent();
        EXPECT_TRUE(undo->canUndo());
    }
    EXPECT_FALSE(undo->canUndo());
    undo->undo();
}

// Every manager the store recorded into loses its steps when the store dies; a manager released
// before its event ends is not called, and the store keeps adding images.
TEST(AppStateLifetime, EveryManagerTheStoreUsedForgetsItsStepsAndADeadOneIsNeverCalled)
{
    InMemoryDefaults defaults;
    ManualEventLoop loop;
    auto first = loop.makeUndoManager();
    auto second = loop.makeUndoManager();
    {
        AppState state{defaults};
        state.undoManager = first;
        state.addImage(keyImage("a.png"));
        state.undoManager = second;
        state.addImage(keyImage("b.png"));
        loop.finishEvent();
        ASSERT_TRUE(first->canUndo());
        ASSERT_TRUE(second->canUndo());

        auto doomed = loop.makeUndoManager();
        state.undoManager = doomed;
        state.addImage(keyImage("c.png"));
        doomed.reset();
        loop.finishEvent();
        state.addImage(keyImage("d.png"));
        EXPECT_EQ(state.images.get().size(), 4u);
    }
    EXPECT_FALSE(first->canUndo());
    EXPECT_FALSE(second->canUndo());
}

}  // namespace
}  // namespace tl::testing
