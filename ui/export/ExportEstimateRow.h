#pragma once

#include "app/state/AppUIState.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QLabel;

namespace tl::ui {

class ExportSheetModel;
class UpscaleEstimateReader;
struct TileTime;

// The upscaler's row: how long upscaling the key frames takes, or the export's
// refusal of the options in its place. The key frames' sizes are read on a
// worker, and this machine's speed is measured there while no export has
// measured it.
class ExportEstimateRow : public QWidget {
public:
    ExportEstimateRow(ExportSheetModel& model, AppUIState& uiState, QWidget* parent);
    ~ExportEstimateRow() override;

    // `changed` runs once the sizes or the speed are known, on the GUI thread.
    void setKeyFrames(std::vector<std::filesystem::path> files,
        std::function<std::optional<double>(const std::stop_token&)> probe, std::function<void()> changed);
    void refresh();

private:
    std::optional<TileTime> tileTime() const;

    ExportSheetModel& model_;
    AppUIState& uiState_;
    QLabel* icon_;
    QLabel* line_;
    bool measuring_ = false;
    std::unique_ptr<UpscaleEstimateReader> reader_;
};

} // namespace tl::ui
