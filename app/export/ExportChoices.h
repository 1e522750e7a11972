#pragma once

#include "engine/heic/CanvasLimit.h"
#include "engine/heic/HeicExportOptions.h"
#include "model/WallpaperImage.h"
#include "platform/Observation.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tl {

enum class ExportQuality { standard, high, ultra };
enum class TargetDisplay { thisMac, external, custom };

inline constexpr std::array allExportQualities { ExportQuality::standard, ExportQuality::high, ExportQuality::ultra };
inline constexpr std::array allTargetDisplays { TargetDisplay::thisMac, TargetDisplay::external,
    TargetDisplay::custom };

// What an export decides over its options before it runs, for the window's sheet and the command
// line alike. Two selections, quality and target display, are derived from the options and drive
// them in turn: choosing one writes the options field by field, and a change of a watched option
// derives the selection again. Reactions run only for values that really changed, and only after
// the step that changed them has finished, so every chain stops after one pass.
class ExportChoices {
public:
    explicit ExportChoices(Observable<HeicExportOptions>& options);
    ExportChoices(const ExportChoices&) = delete;
    ExportChoices& operator=(const ExportChoices&) = delete;

    // Derives both selections from the options; may write the options (see setQuality).
    void appear();

    ExportQuality quality() const { return quality_; }
    TargetDisplay targetDisplay() const { return targetDisplay_; }
    void setQuality(ExportQuality quality);
    void setTargetDisplay(TargetDisplay display);

    // Every control writes one field through here.
    template <class Change> void edit(Change&& change) { options_.mutate(std::forward<Change>(change)); }

    const HeicExportOptions& options() const { return options_.get(); }

    // Keeping the preprocessed frames only means something when a preprocessing stage runs.
    bool keepFramesDisabled() const;
    std::optional<std::string> validationMessage() const;
    bool canExport() const { return !validationMessage() && !refusal(); }

    // The key frames the export counts: how many, then their names and sizes once read.
    void setKeyFrames(int count);
    void setKeyFrameSizes(std::vector<NamedFrameSize> frames);
    int keyFrames() const { return keyFrames_; }
    const std::optional<std::vector<NamedFrameSize>>& keyFrameSizes() const { return keyFrameSizes_; }
    // The export's own refusal of these options: why the custom canvas is refused, a canvas the
    // encoder cannot take, or, for the key frames read so far, a frame the planned passes would
    // take beyond the canvas limit.
    std::optional<std::string> refusal() const;

    // Tells the view that a selection changed.
    [[nodiscard]] Observation observeSelections(std::function<void()> callback)
    {
        return selectionsChanged_.observe(std::move(callback));
    }

private:
    struct Watched {
        ExportQuality quality;
        TargetDisplay targetDisplay;
        bool upscaleEnabled;
        bool enableDither;
        HeicCanvasPreset canvasPreset;
    };

    void deriveQuality();
    void deriveTargetDisplay();
    void applyQuality(ExportQuality quality);
    void applyTargetDisplay(TargetDisplay display);
    void settle();

    Observable<HeicExportOptions>& options_;
    ExportQuality quality_ = ExportQuality::high;
    TargetDisplay targetDisplay_ = TargetDisplay::thisMac;
    Watched seen_;
    bool settling_ = false;
    int keyFrames_ = 0;
    std::optional<std::vector<NamedFrameSize>> keyFrameSizes_;
    ChangeNotifier selectionsChanged_;
    Observation optionsObservation_;
};

// Why the encoder cannot code frames on this canvas, naming its limit; none when it can or there is
// no canvas.
std::optional<std::string> encoderCanvasRefusal(std::optional<PixelSize> canvas);
// The same for the canvas each of `frames` is coded on: the one `options` set, else the frame's own
// size after its planned upscaling passes.
std::optional<std::string> encoderCanvasRefusal(
    const std::vector<NamedFrameSize>& frames, const HeicExportOptions& options);

// The pictures the export upscales: tweens are blended again from the upscaled key frames.
std::vector<std::filesystem::path> keyFrameFiles(const std::vector<WallpaperImage>& images);

// A key frame's size as the export counts it: from its picture's header, else from decoding it;
// none when neither tells.
std::optional<PixelSize> keyFrameSize(const std::filesystem::path& file);

} // namespace tl
