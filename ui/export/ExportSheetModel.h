#pragma once

#include "app/export/ExportChoices.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl::ui {

// The strategies the sheet offers, in menu order.
inline constexpr std::array offeredUpscaleStrategies { HeicUpscaleStrategy::autoScale, HeicUpscaleStrategy::fast,
    HeicUpscaleStrategy::max, HeicUpscaleStrategy::scale4 };

std::string_view label(ExportQuality quality);
std::string_view label(TargetDisplay display);
std::string_view label(HeicCanvasPreset preset);
std::string_view label(HeicUpscaleStrategy strategy);

// Where the time of one upscaled tile comes from.
enum class TileTimeSource {
    lastExport, // measured by the last export that upscaled, on this machine
    probe, // a short pass measured when the sheet opened; it runs slower per pixel than a tile, so rough
};

struct TileTime {
    double seconds = 0;
    TileTimeSource source = TileTimeSource::probe;
};

// The frame size the estimate takes for key frames whose pictures have not been read yet.
inline constexpr PixelSize assumedFrameSize { 1920, 1080 };

// The upscaler line: how long upscaling the key frames takes with these options: the tiles of every
// pass the plan makes for each frame on the chosen canvas, times the time of one tile. It names the
// sizes of the frames that upscale; without `frameSizes` (not read yet) the frames are taken as
// assumedFrameSize. Frames that would upscale beyond the canvas limit give no estimate. Without a
// tile time it gives no figure: it says the speed is being measured while `measuring`.
std::string upscalerReadyText(int keyFrames, const std::optional<std::vector<PixelSize>>& frameSizes,
    const HeicExportOptions& options, std::optional<TileTime> tileTime, bool measuring);

// The export options sheet's model: the export's own choices over the window's export options,
// and what the sheet says of them. One model per presentation.
class ExportSheetModel : public ExportChoices {
public:
    using ExportChoices::ExportChoices;

    // Whether the upscaler row shows: while upscaling is on, and while it has a refusal to tell.
    bool showsUpscalerLine() const;
    // What the upscaler row says: the estimate, or the refusal in its place.
    std::string upscalerLine(std::optional<TileTime> tileTime, bool measuring = false) const;
    // The first button: "Cancel" until a run of this presentation has left a message.
    static std::string_view dismissTitle(std::string_view statusMessage);
};

} // namespace tl::ui
