/*
 * Builds the target-display radio group and the canvas picker with its custom width and height
 * fields, all editing one ExportSheetModel. CanvasSizeControls is made twice over the same
 * options, here and in the Advanced panel, so each edit goes through the model and each copy's
 * refresh() re-reads it with signals blocked. ExportSizeSection shows its own copy only while the
 * Custom… target is chosen.
 */
#include "ui/export/ExportSizeSection.h"

#include "platform/qt/QtText.h"
#include "ui/common/Typography.h"
#include "ui/export/ExportSheetLayout.h"
#include "ui/export/ExportSheetModel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tl::ui {

CanvasSizeControls::CanvasSizeControls(ExportSheetModel& model, bool callout, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , presets_(new QComboBox(this))
    , customRow_(new QWidget(this))
    , width_(new QLineEdit(customRow_))
    , height_(new QLineEdit(customRow_))
{
    presets_->setAccessibleName(QStringLiteral("Canvas size"));
    // Items follow allHeicCanvasPresets order, so a combo index maps back to its preset both in
    // the activated handler and in refresh().
    for (const auto preset : allHeicCanvasPresets)
        presets_->addItem(toQString(label(preset)));
    width_->setPlaceholderText(QStringLiteral("Width"));
    height_->setPlaceholderText(QStringLiteral("Height"));
    width_->setFixedWidth(90);
    height_->setFixedWidth(90);
    auto* row = new QHBoxLayout(customRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(width_);
    row->addWidget(makeLabel(QStringLiteral("×"), TextStyle::body, true, customRow_));
    row->addWidget(height_);
    row->addWidget(makeLabel(QStringLiteral("px"), TextStyle::body, true, customRow_));
    row->addStretch();
    auto* pickerRow = new QHBoxLayout;
    // A true callout gives the label the callout style, as under the target display; the Advanced
    // copy passes false for the body style.
    pickerRow->addWidget(
        makeLabel(QStringLiteral("Canvas size"), callout ? TextStyle::callout : TextStyle::body, callout, this));
    pickerRow->addWidget(presets_);
    pickerRow->addStretch();
    auto* layout = sheetColumn(this, 8);
    layout->addLayout(pickerRow);
    layout->addWidget(customRow_);

    connect(presets_, &QComboBox::activated, this, [this](int index) {
        const auto preset = allHeicCanvasPresets[static_cast<std::size_t>(index)];
        model_.edit([preset](HeicExportOptions& o) { o.canvasPreset = preset; });
    });
    connect(width_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The text is stored as typed, unparsed; textEdited fires only on typing, not on setText,
        // so refresh() does not write back.
        model_.edit([&](HeicExportOptions& o) { o.customWidth = typed.toStdString(); });
    });
    connect(height_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_.edit([&](HeicExportOptions& o) { o.customHeight = typed.toStdString(); });
    });
}

void CanvasSizeControls::refresh()
{
    const auto& options = model_.options();
    {
        const QSignalBlocker blocker(presets_);
        presets_->setCurrentIndex(static_cast<int>(
            std::ranges::find(allHeicCanvasPresets, options.canvasPreset) - allHeicCanvasPresets.begin()));
    }
    // The width and height fields show only for the custom preset, yet keep their texts while
    // hidden.
    customRow_->setVisible(options.canvasPreset == HeicCanvasPreset::custom);
    // Only texts that differ are replaced, so typing keeps its cursor.
    if (width_->text().toStdString() != options.customWidth)
        width_->setText(QString::fromStdString(options.customWidth));
    if (height_->text().toStdString() != options.customHeight)
        height_->setText(QString::fromStdString(options.customHeight));
}

ExportSizeSection::ExportSizeSection(ExportSheetModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , targets_(new QButtonGroup(this))
{
    auto* layout = sheetColumn(this, 12);
    layout->addWidget(makeLabel(QStringLiteral("Target Display"), TextStyle::headline, false, this));
    // Button ids are indexes into allTargetDisplays; refresh() finds a button by casting the
    // target display to int, which works only while the enum values equal those indexes.
    for (std::size_t i = 0; i < allTargetDisplays.size(); ++i) {
        auto* choice = new QRadioButton(toQString(label(allTargetDisplays[i])), this);
        targets_->addButton(choice, static_cast<int>(i));
        layout->addWidget(choice);
    }
    connect(targets_, &QButtonGroup::idClicked, this,
        [this](int id) { model_.setTargetDisplay(allTargetDisplays[static_cast<std::size_t>(id)]); });
    canvas_ = new CanvasSizeControls(model_, true, this);
    layout->addWidget(canvas_);
}

void ExportSizeSection::refresh()
{
    setCheckedQuietly(*targets_->button(static_cast<int>(model_.targetDisplay())), true);
    // One canvas control at a time: this one while Custom… is chosen.
    canvas_->setVisible(model_.targetDisplay() == TargetDisplay::custom);
    // Refreshed even while hidden, so it is current as soon as Custom… is chosen.
    canvas_->refresh();
}

} // namespace tl::ui
