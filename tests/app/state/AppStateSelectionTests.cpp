/*
 * Exercises the selection rules of the app state over a fixed timeline of five key images: plain
 * select, toggling, range extension from an anchor, whole-set writes and the selectedImage lookup.
 * Each test starts from a project opened with frames a to e, with the opening event ended and the
 * undo history emptied, so any recorded step or dirty flag comes from the test's own calls. The
 * anchor, lastSelectedImageId, is checked next to selectedImageIds because each operation is
 * expected to keep the two consistent.
 */
#include "support/AppStateFixture.h"

namespace tl::testing {
namespace {

class SelectionTest : public AppStateTest {
protected:
    // Opening through applyOpenedProject fixes the order as a to e; ending the event and then
    // removing all actions leaves a start with nothing to undo.
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c", "d", "e"}) frames.push_back(keyImage(name));
        state.applyOpenedProject(frames, WallpaperMode::appearance, "/p.vorrind", {}, {}, {}, {});
        endEvent();
        undo->removeAllActions();
    }

    // Maps timeline positions to frame ids, so ids({1, 2, 3}) is the expected set for a range over
    // b to d.
    std::set<Uuid> ids(std::initializer_list<std::size_t> indices) const
    {
        std::set<Uuid> result;
        for (const auto index : indices) result.insert(frames[index].id);
        return result;
    }

    // The opened frames in their opened order; tests index it for ids, which works because the
    // opened timeline keeps this order.
    std::vector<WallpaperImage> frames;
};

// Toggling d adds it and makes it the anchor; extending to b then selects the inclusive span b to
// d (indices 1 to 3) and makes b the anchor, so the next extend to a covers only a and b.
TEST_F(SelectionTest, ToggleAddsWithNewAnchorAndRangeStartsFromIt)
{
    state.select(frames[0].id);
    state.toggleSelection(frames[3].id);
    EXPECT_EQ(state.selectedImageIds.get(), ids({0, 3}));
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[3].id);

    state.extendSelection(frames[1].id);
    EXPECT_EQ(state.selectedImageIds.get(), ids({1, 2, 3}));
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[1].id);
    // The next range starts from the last target, replacing the selection.
    state.extendSelection(frames[0].id);
    EXPECT_EQ(state.selectedImageIds.get(), ids({0, 1}));
}

// None of select, toggle, extend or clearing marks the project dirty or leaves an undo step, even
// after the event is closed.
TEST_F(SelectionTest, SelectionOperationsNeitherDirtyNorRecord)
{
    state.select(frames[0].id);
    state.toggleSelection(frames[1].id);
    state.extendSelection(frames[4].id);
    state.select(std::nullopt);
    endEvent();
    EXPECT_FALSE(state.isDirty.get());
    EXPECT_FALSE(undo->canUndo());
}

// Toggling off a non-anchor id keeps the anchor a; toggling off the last selected id leaves no
// anchor at all.
TEST_F(SelectionTest, ToggleOffMovesTheAnchorToARemainingIdOrClearsIt)
{
    state.select(frames[0].id);
    state.toggleSelection(frames[1].id);
    state.toggleSelection(frames[1].id);
    EXPECT_EQ(state.selectedImageIds.get(), ids({0}));
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[0].id);
    state.toggleSelection(frames[0].id);
    EXPECT_TRUE(state.selectedImageIds.get().empty());
    EXPECT_FALSE(state.lastSelectedImageId.get().has_value());
}

// With no anchor the range has no start, so only the target is selected; an anchor id missing from
// the timeline likewise gives just the target, which becomes the new anchor.
TEST_F(SelectionTest, ExtendWithoutAnchorOrWithUnknownIdsSelectsOnlyTheTarget)
{
    state.extendSelection(frames[2].id);
    EXPECT_EQ(state.selectedImageIds.get(), ids({2}));

    const auto stranger = Uuid::random();
    state.select(stranger);
    state.extendSelection(frames[4].id);
    EXPECT_EQ(state.selectedImageIds.get(), ids({4}));
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[4].id);
}

// Assigning the whole set follows the same anchor rule as the operations: take a newly added id,
// else keep a still-selected anchor, else take a remaining id, else clear.
TEST_F(SelectionTest, WholeWritesFollowTheSelectionChangeRule)
{
    state.selectedImageIds = ids({1});
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[1].id);
    // An added id becomes the anchor.
    state.selectedImageIds = ids({1, 4});
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[4].id);
    // Nothing added: a still-selected anchor stays.
    state.selectedImageIds = ids({4});
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[4].id);
    // Nothing added and the anchor gone: another selected id takes over.
    state.selectedImageIds = ids({1, 4});
    state.selectedImageIds = ids({1});
    EXPECT_EQ(state.lastSelectedImageId.get(), frames[1].id);
    state.selectedImageIds = std::set<Uuid>{};
    EXPECT_FALSE(state.lastSelectedImageId.get().has_value());
}

// selectedImage gives the anchored image when the anchor is selected, otherwise some selected
// image, and none when no selected id matches a timeline image.
TEST_F(SelectionTest, SelectedImagePrefersTheAnchorThenAnySelectedImage)
{
    EXPECT_FALSE(state.selectedImage().has_value());
    state.select(frames[2].id);
    state.toggleSelection(frames[3].id);
    ASSERT_TRUE(state.selectedImage().has_value());
    EXPECT_EQ(state.selectedImage()->id, frames[3].id);

    // An anchor outside the selection is ignored.
    state.lastSelectedImageId = frames[0].id;
    ASSERT_TRUE(state.selectedImage().has_value());
    // Either selected image is accepted, because which one stands in is not fixed here.
    EXPECT_TRUE(ids({2, 3}).contains(state.selectedImage()->id));

    state.select(Uuid::random());
    EXPECT_FALSE(state.selectedImage().has_value());
}

// Each of the two calls notifies the selection observer once, while the anchor may notify more
// than once per call, so only a lower bound is checked for it.
TEST_F(SelectionTest, EveryInPlaceChangeNotifiesObservers)
{
    int selectionChanges = 0;
    int anchorChanges = 0;
    const auto selectionObservation = state.selectedImageIds.observe([&] { ++selectionChanges; });
    const auto anchorObservation = state.lastSelectedImageId.observe([&] { ++anchorChanges; });
    state.select(frames[0].id);
    state.toggleSelection(frames[1].id);
    EXPECT_EQ(selectionChanges, 2);
    EXPECT_GE(anchorChanges, 2);
}

}  // namespace
}  // namespace tl::testing
