/*
 * The modal export sheet: a header, the option sections and a validation row scroll in body_,
 * while the progress view, the result view and the buttons stay below the scroll area. Each
 * observed window-state field and the model's selections call refresh(), which redraws every
 * section, the validation row, the progress and the buttons, then fits the height with
 * fitToWindow(). Layout requests from body_ refit as well. Dismissal goes through reject(): while
 * an export runs, it cancels the export and the sheet stays open; otherwise it calls onCancel.
 */
#include "ui/export/ExportOptionsSheet.h"

#include "platform/qt/QtText.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Typography.h"
#include "ui/export/ExportEstimateRow.h"
#include "ui/export/ExportProgressView.h"
#include "ui/export/ExportQualityOptions.h"
#include "ui/export/ExportResultView.h"
#include "ui/export/ExportSheetLayout.h"
#include "ui/export/ExportSizeSection.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace tl::ui {
namespace {

// Fixed width of the sheet; the height is worked out in fitToWindow().
constexpr int sheetWidth = 800;
// Margin on all four sides of the sheet.
constexpr int inset = 32;
constexpr int sectionSpacing = 24;

} // namespace

ExportOptionsSheet::ExportOptionsSheet(AppUIState& uiState, Actions actions, QWidget* parent)
    : QDialog(parent)
    , uiState_(uiState)
    , actions_(std::move(actions))
    , model_(uiState.exportOptions)
{
    setWindowTitle(QStringLiteral("Export Wallpaper"));
    // Blocks only the window that owns the sheet.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* header = new QWidget(this);
    auto* headerLayout = sheetColumn(header, 4);
    headerLayout->addWidget(makeLabel(QStringLiteral("Export Wallpaper"), TextStyle::title2, false, header));
    purpose_ = makeLabel({}, TextStyle::subheadline, true, header);
    headerLayout->addWidget(purpose_);
    // The sun-following text is shown until a caller sets another mode.
    setMode(WallpaperMode::time);

    auto* sections = new QWidget(this);
    auto* sectionsLayout = sheetColumn(sections, 24);
    quality_ = new ExportQualityPicker(model_, sections);
    size_ = new ExportSizeSection(model_, sections);
    estimate_ = new ExportEstimateRow(model_, uiState_, sections);
    advanced_ = new ExportAdvancedOptions(model_, sections);
    for (QWidget* section : std::initializer_list<QWidget*> { quality_, size_, estimate_, advanced_ })
        sectionsLayout->addWidget(section);

    validation_ = new QWidget(this);
    auto* validationRow = new QHBoxLayout(validation_);
    validationRow->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QLabel(validation_);
    warning->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle"), secondaryColor()).pixmap(14, 14));
    validationText_ = makeLabel({}, TextStyle::caption, true, validation_);
    validationRow->addWidget(warning);
    validationRow->addWidget(validationText_);
    validationRow->addStretch();

    progress_ = new ExportProgressView(this);
    result_ = new ExportResultView(this);

    dismiss_ = new QPushButton(this);
    primary_ = new QPushButton(this);
    primary_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dismiss_);
    buttons->addStretch();
    buttons->addWidget(primary_);
    // The button goes through reject(), so while an export runs it cancels the export instead of
    // closing the sheet.
    connect(dismiss_, &QPushButton::clicked, this, [this] { reject(); });
    connect(primary_, &QPushButton::clicked, this, [this] {
        // An export that is already running is not started again, and nothing happens when
        // onExport is unset.
        if (!uiState_.isExportingHeic.get() && actions_.onExport) actions_.onExport();
    });

    // The options scroll when the window is shorter than the sheet; the running
    // export and the buttons stay below them, in sight, with every group open and
    // an export running.
    body_ = new QWidget;
    auto* bodyLayout = sheetColumn(body_, sectionSpacing);
    bodyLayout->addWidget(header);
    bodyLayout->addWidget(sections);
    bodyLayout->addWidget(validation_);
    bodyLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body_);
    // Groups that open or close change the content's height only once their
    // layouts have caught up; the sheet's height follows then.
    body_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(sectionSpacing);
    layout->addWidget(scroll, 1);
    layout->addWidget(progress_);
    layout->addWidget(result_);
    layout->addLayout(buttons);

    const auto update = [this] { refresh(); };
    // Any change to the state shown here redraws the whole sheet.
    observations_.push_back(uiState_.exportOptions.observe(update));
    observations_.push_back(uiState_.isExportingHeic.observe(update));
    observations_.push_back(uiState_.exportProgress.observe(update));
    observations_.push_back(uiState_.exportMessage.observe(update));
    observations_.push_back(uiState_.exportFrames.observe(update));
    observations_.push_back(uiState_.exportedFile.observe(update));
    observations_.push_back(uiState_.upscaleSecondsPerTile.observe(update));
    observations_.push_back(model_.observeSelections(update));
    // The model is prepared before the first refresh reads it.
    model_.appear();
    refresh();
}

ExportOptionsSheet::~ExportOptionsSheet() = default;

void ExportOptionsSheet::refresh()
{
    quality_->refresh();
    size_->refresh();
    estimate_->refresh();
    advanced_->refresh();

    const auto message = model_.validationMessage();
    validation_->setVisible(message.has_value());
    validationText_->setText(message ? QString::fromStdString(*message) : QString());

    const bool exporting = uiState_.isExportingHeic.get();
    const auto& status = uiState_.exportMessage.get();
    progress_->setVisible(exporting);
    if (exporting) progress_->show(uiState_.exportProgress.get(), status, uiState_.exportFrames.get());
    // While exporting, the result view is given an empty status and no file.
    result_->show(exporting ? std::string() : status, exporting ? std::nullopt : uiState_.exportedFile.get());

    // When idle, the dismiss title depends on the last status message.
    dismiss_->setText(exporting ? QStringLiteral("Cancel Export") : toQString(ExportSheetModel::dismissTitle(status)));
    primary_->setText(exporting ? QStringLiteral("Exporting...") : QStringLiteral("Export"));
    // Export is enabled only while idle and when the model accepts the options.
    primary_->setEnabled(!exporting && model_.canExport());
    fitToWindow();
}

void ExportOptionsSheet::fitToWindow()
{
    // The width stays fixed; the height follows what is shown, up to the height
    // of the window the sheet belongs to (and of the screen's free part) less the
    // sheet's own title bar.
    body_->layout()->activate();
    // 800 - 2 × 32 = 736 pixels, the width that the heights are measured at.
    const int contentWidth = sheetWidth - 2 * inset;
    const auto heightOf = [contentWidth](const QWidget& widget) {
        // Word-wrapped content reports its height for that width; other widgets report their size
        // hint.
        return widget.hasHeightForWidth() ? widget.heightForWidth(contentWidth) : widget.sizeHint().height();
    };
    // With a body of 500 the total starts at 564; a visible progress view of 80 adds 104, giving
    // 668; buttons of 30 add 54, giving 722.
    int wanted = heightOf(*body_) + 2 * inset;
    for (const QWidget* below : { static_cast<QWidget*>(progress_), static_cast<QWidget*>(result_) }) {
        if (!below->isHidden()) wanted += heightOf(*below) + sectionSpacing;
    }
    wanted += std::max(dismiss_->sizeHint().height(), primary_->sizeHint().height()) + sectionSpacing;
    const QRect room = roomForSheet();
    if (room.isEmpty()) {
        // With no known screen or window, the sheet takes its whole wanted height.
        resize(sheetWidth, wanted);
        return;
    }
    // The title bar's height is the frame height less the client height. It can only be measured
    // while the sheet is visible; otherwise it counts as 0.
    const int titleBar = isVisible() ? std::max(frameGeometry().height() - height(), 0) : 0;
    // With a room 700 high and a 28-pixel title bar, a wanted height of 722 is capped at 672.
    resize(sheetWidth, std::min(wanted, room.height() - titleBar));
    // A sheet that grew past the bottom of its room moves up.
    if (isVisible()) {
        const int overflow = frameGeometry().bottom() - room.bottom();
        // The sheet moves up by its overflow, but never above the top of the room.
        if (overflow > 0) move(x(), std::max(room.top(), y() - overflow));
    }
}

QRect ExportOptionsSheet::roomForSheet() const
{
    // The screen's free area, narrowed to the owning window's frame when there is one; without a
    // screen, the window alone.
    QRect room = screen() ? screen()->availableGeometry() : QRect();
    if (const QWidget* owner = parentWidget()) {
        const QRect window = owner->window()->frameGeometry();
        room = room.isEmpty() ? window : room.intersected(window);
    }
    return room;
}

bool ExportOptionsSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_ && event->type() == QEvent::LayoutRequest) fitToWindow();
    return QDialog::eventFilter(watched, event);
}

void ExportOptionsSheet::setThumbnails(ThumbnailCache& thumbnails)
{
    progress_->setThumbnails(thumbnails);
}

void ExportOptionsSheet::setKeyFrames(
    std::vector<std::filesystem::path> files, std::function<std::optional<double>(const std::stop_token&)> probe)
{
    // Each reader result redraws the sheet.
    estimate_->setKeyFrames(std::move(files), std::move(probe), [this] { refresh(); });
    refresh();
}

void ExportOptionsSheet::setMode(WallpaperMode mode)
{
    purpose_->setText(mode == WallpaperMode::appearance
            ? QStringLiteral("A dynamic wallpaper that follows light and dark mode")
            : QStringLiteral("A dynamic wallpaper that follows the sun"));
}

void ExportOptionsSheet::reject()
{
    // Escape and the dismiss button arrive here; while exporting they only cancel, and the sheet
    // stays.
    if (uiState_.isExportingHeic.get()) {
        if (actions_.onCancelExport) actions_.onCancelExport();
        return;
    }
    // QDialog::reject() is not called here, so hiding the sheet is left to onCancel.
    if (actions_.onCancel) actions_.onCancel();
}

void ExportOptionsSheet::closeEvent(QCloseEvent* event)
{
    // No dismissal by the window's own means while an export runs.
    event->ignore();
    // When idle, closing is routed like a dismissal.
    if (!uiState_.isExportingHeic.get()) reject();
}

} // namespace tl::ui
