/*
 * Builds the export sheet's quality segments and its folded Advanced panel, both bound to one
 * ExportSheetModel. Each control's signal writes a single option through the model, with
 * setQuality or edit, and refresh() later sets every control back from the model with its signals
 * blocked, so a refresh never turns into another edit. The Advanced panel owns its own
 * CanvasSizeControls over the same options as the size section's copy, and refresh() shows at most
 * one of the two, chosen by the target display.
 */
#include "ui/export/ExportQualityOptions.h"

#include "engine/preprocess/ImageUpscalingTool.h"
#include "platform/qt/QtText.h"
#include "ui/common/PaintedIcon.h"
#include "ui/common/Typography.h"
#include "ui/export/ExportSheetLayout.h"
#include "ui/export/ExportSheetModel.h"
#include "ui/export/ExportSizeSection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tl::ui {

ExportQualityPicker::ExportQualityPicker(ExportSheetModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , qualities_(new QButtonGroup(this))
{
    auto* layout = sheetColumn(this, 12);
    layout->addWidget(makeLabel(QStringLiteral("Export Quality"), TextStyle::headline, false, this));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Button ids are indexes into allExportQualities, so a clicked id maps straight back to its
    // quality; refresh() finds a button by casting the quality to int, which hits the right one
    // only while the enum values equal those indexes.
    for (std::size_t i = 0; i < allExportQualities.size(); ++i) {
        auto* segment = new QPushButton(toQString(label(allExportQualities[i])), this);
        segment->setCheckable(true);
        // QPushButtons inside a QDialog default to auto-default, which would let Enter press a
        // segment; turning it off leaves Enter to the sheet's own default button.
        segment->setAutoDefault(false);
        segment->setMinimumHeight(30);
        qualities_->addButton(segment, static_cast<int>(i));
        segments->addWidget(segment);
    }
    // The stretch keeps the segments packed to the left at their natural width instead of
    // spreading them across the sheet.
    segments->addStretch();
    layout->addLayout(segments);
    connect(qualities_, &QButtonGroup::idClicked, this,
        [this](int id) { model_.setQuality(allExportQualities[static_cast<std::size_t>(id)]); });
}

void ExportQualityPicker::refresh()
{
    // The group is exclusive, so checking the model's button unchecks the others and nothing else
    // needs clearing.
    setCheckedQuietly(*qualities_->button(static_cast<int>(model_.quality())), true);
}

ExportAdvancedOptions::ExportAdvancedOptions(ExportSheetModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* layout = sheetColumn(this, 8);
    toggle_ = new QToolButton(this);
    toggle_->setText(QStringLiteral("Advanced"));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    layout->addWidget(toggle_);

    options_ = new QWidget(this);
    auto* content = sheetColumn(options_, 12);
    content->setContentsMargins(16, 8, 0, 0);
    resize_ = new QCheckBox(QStringLiteral("Resize/crop to canvas"), options_);
    // A second canvas control over the same options as the size section's; false gives its label
    // the plain body style rather than the callout.
    canvas_ = new CanvasSizeControls(model_, false, options_);
    upscale_ = new QCheckBox(QStringLiteral("AI upscaling (on this computer)"), options_);
    strategyRow_ = new QWidget(options_);
    auto* strategyLayout = sheetColumn(strategyRow_, 4);
    auto* strategyPicker = new QHBoxLayout;
    strategies_ = new QComboBox(strategyRow_);
    // Items follow offeredUpscaleStrategies order, so a combo index is an index into that array
    // both in the activated handler and in refresh().
    for (const auto strategy : offeredUpscaleStrategies)
        strategies_->addItem(toQString(label(strategy)));
    strategyPicker->addWidget(new QLabel(QStringLiteral("Upscale strategy"), strategyRow_));
    strategyPicker->addWidget(strategies_);
    strategyPicker->addStretch();
    strategyLayout->addLayout(strategyPicker);
    strategyLayout->addWidget(makeLabel(QStringLiteral("Model: realesrgan512 (512×512 tiles, %1×)").arg(upscaleFactor),
        TextStyle::caption, true, strategyRow_));
    dither_ = new QCheckBox(QStringLiteral("Dither gradients (reduces banding)"), options_);
    keep_ = new QCheckBox(QStringLiteral("Keep preprocessed frames on disk"), options_);
    keepNote_ = makeLabel(
        QStringLiteral("Preprocessed frames will be kept after export."), TextStyle::caption, true, options_);
    for (QWidget* widget : std::initializer_list<QWidget*> { resize_, canvas_, makeDivider(Qt::Horizontal, options_),
             upscale_, strategyRow_, makeDivider(Qt::Horizontal, options_), dither_, keep_, keepNote_ }) {
        content->addWidget(widget);
    }
    layout->addWidget(options_);

    // Folding only changes visibility; the open state is not written to the model, and refresh()
    // leaves it alone.
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        options_->setVisible(open);
    });
    // toggled also fires on programmatic setChecked, so refresh() must go through
    // setCheckedQuietly or every refresh would edit the model again.
    connect(resize_, &QCheckBox::toggled, this,
        [this](bool on) { model_.edit([on](HeicExportOptions& o) { o.resizeEnabled = on; }); });
    connect(upscale_, &QCheckBox::toggled, this,
        [this](bool on) { model_.edit([on](HeicExportOptions& o) { o.upscaleEnabled = on; }); });
    connect(dither_, &QCheckBox::toggled, this,
        [this](bool on) { model_.edit([on](HeicExportOptions& o) { o.enableDither = on; }); });
    connect(keep_, &QCheckBox::toggled, this,
        [this](bool on) { model_.edit([on](HeicExportOptions& o) { o.keepPreprocessedFrames = on; }); });
    // activated fires only on a user's choice, unlike currentIndexChanged, so setting the index in
    // refresh() writes nothing back.
    connect(strategies_, &QComboBox::activated, this, [this](int index) {
        const auto strategy = offeredUpscaleStrategies[static_cast<std::size_t>(index)];
        model_.edit([strategy](HeicExportOptions& o) { o.upscaleStrategy = strategy; });
    });
    // Starts folded, matching the toggle's unchecked state and right arrow.
    options_->setVisible(false);
}

void ExportAdvancedOptions::refresh()
{
    const auto& options = model_.options();
    setCheckedQuietly(*resize_, options.resizeEnabled);
    // One canvas control at a time: the target's while Custom… is chosen, else
    // this one.
    canvas_->setVisible(options.resizeEnabled && model_.targetDisplay() != TargetDisplay::custom);
    // Refreshed even while hidden, so its fields are current the moment resizing is turned on.
    canvas_->refresh();
    setCheckedQuietly(*upscale_, options.upscaleEnabled);
    {
        const QSignalBlocker blocker(strategies_);
        // A strategy the sheet does not offer, such as off or scale2, is not found; index -1 then
        // clears the combo rather than showing some other strategy.
        const auto found = std::ranges::find(offeredUpscaleStrategies, options.upscaleStrategy);
        strategies_->setCurrentIndex(
            found == offeredUpscaleStrategies.end() ? -1 : static_cast<int>(found - offeredUpscaleStrategies.begin()));
    }
    strategyRow_->setVisible(options.upscaleEnabled);
    setCheckedQuietly(*dither_, options.enableDither);
    setCheckedQuietly(*keep_, options.keepPreprocessedFrames);
    // The checkbox can be disabled yet still show the option's value, and the note follows the
    // option, not whether the box is enabled.
    keep_->setEnabled(!model_.keepFramesDisabled());
    keepNote_->setVisible(options.keepPreprocessedFrames);
}

} // namespace tl::ui
