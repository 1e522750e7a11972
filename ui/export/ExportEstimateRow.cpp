/*
 * Shows the model's upscaler line with an icon: a green check, or a warning triangle when the
 * model refuses the options. setKeyFrames() passes the key-frame count to the model and starts an
 * UpscaleEstimateReader, whose results arrive on the main thread and are fed to the model before
 * `changed` runs. refresh() redraws from the model, the measuring_ flag and the best known seconds
 * per tile.
 */
#include "ui/export/ExportEstimateRow.h"

#include "platform/qt/EventLoop.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Typography.h"
#include "ui/export/ExportSheetModel.h"
#include "ui/export/UpscaleEstimateReader.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tl::ui {

ExportEstimateRow::ExportEstimateRow(ExportSheetModel& model, AppUIState& uiState, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , uiState_(uiState)
    , icon_(new QLabel(this))
    , line_(makeLabel({}, TextStyle::callout, true, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(icon_);
    line_->setWordWrap(true);
    row->addWidget(line_, 1);
    row->addStretch();
}

ExportEstimateRow::~ExportEstimateRow() = default;

void ExportEstimateRow::setKeyFrames(std::vector<std::filesystem::path> files,
    std::function<std::optional<double>(const std::stop_token&)> probe, std::function<void()> changed)
{
    // The count reaches the model at once; the frame sizes follow when the reader reports them.
    model_.setKeyFrames(static_cast<int>(files.size()));
    // One reader is kept and reused by later calls.
    if (!reader_) reader_ = std::make_unique<UpscaleEstimateReader>(postToMainThread);
    // No probe when a speed is already known, either from a past export or from an earlier probe.
    if (uiState_.upscaleSecondsPerTile.get() || probedSecondsPerTile()) probe = nullptr;
    // While true, the line is drawn as still measuring.
    measuring_ = probe != nullptr;
    reader_->start(std::move(files), std::move(probe),
        [this, changed = std::move(changed)](const UpscaleEstimateReader::Found& found) {
            model_.setKeyFrameSizes(found.frames);
            // Only the probe's end clears it; a report carrying only sizes leaves it set.
            if (found.probeEnded) measuring_ = false;
            changed();
        });
}

void ExportEstimateRow::refresh()
{
    setVisible(model_.showsUpscalerLine());
    line_->setText(QString::fromStdString(model_.upscalerLine(tileTime(), measuring_)));
    const bool refused = model_.refusal().has_value();
    icon_->setPixmap((refused ? symbolIcon(QStringLiteral("exclamationmark.triangle"), secondaryColor())
                              : symbolIcon(QStringLiteral("checkmark.circle.fill"), QColor(52, 199, 89)))
                         .pixmap(16, 16));
}

std::optional<TileTime> ExportEstimateRow::tileTime() const
{
    // A speed measured by a real export is preferred over a probe's.
    if (const auto measured = uiState_.upscaleSecondsPerTile.get())
        return TileTime { *measured, TileTimeSource::lastExport };
    if (const auto probed = probedSecondsPerTile()) return TileTime { *probed, TileTimeSource::probe };
    return std::nullopt;
}

} // namespace tl::ui
