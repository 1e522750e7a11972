/*
 * A dialog that shows a CreateWallpaperModel and forwards each user action to it. Widget signals
 * call the model's setters. The model's change notifications call refresh, which rewrites every
 * widget from the form and status with its signals blocked, so writing to a widget never feeds
 * back into the model. Closing is left to the model: Escape, the window's close button and Close
 * all go through cancelOrClose, and the dialog is accepted only through the model's close
 * callback. makeCreateWallpaperSheet builds the services from the library context and picks the
 * sheet's model once, at opening.
 */
#include "ui/generation/CreateWallpaperSheet.h"

#include "app/update/ServerAddresses.h"
#include "generation/GenerationServices.h"
#include "platform/Dialogs.h"
#include "platform/UserFolders.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/QtText.h"
#include "ui/common/ChildLifetime.h"
#include "ui/common/Symbols.h"
#include "ui/common/Typography.h"
#include "ui/generation/ImageWell.h"
#include "ui/generation/MoodWidgets.h"
#include "ui/generation/ProgressCard.h"
#include "ui/library/LibraryContext.h"
#include "ui/library/ServerAddress.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tl::ui {
namespace {

using namespace create_sheet;

// A row of checkable buttons standing in for a segmented control.
template <class Values> QButtonGroup* segments(const Values& values, QWidget* parent, QHBoxLayout*& row)
{
    // Button ids are positions in values, which the click handlers use to index the same list.
    // refresh looks buttons up by the enum's integer value, so each value's position must equal
    // that value.
    auto* group = new QButtonGroup(parent);
    row = new QHBoxLayout;
    row->setSpacing(0);
    int id = 0;
    for (const auto value : values) {
        auto* button = new QPushButton(toQString(label(value)), parent);
        button->setCheckable(true);
        group->addButton(button, id++);
        row->addWidget(button);
    }
    return group;
}

} // namespace

CreateWallpaperSheet::CreateWallpaperSheet(CreateWallpaperServices services, std::string model, QWidget* parent)
    : QDialog(parent)
{
    // The close callback accepts the dialog directly, bypassing the overridden reject, so an idle
    // close or a completed run ends the sheet without asking the model again.
    model_ = std::make_unique<CreateWallpaperModel>(
        std::move(services), [this] { QDialog::accept(); }, std::move(model));
    setWindowTitle(QStringLiteral("Create Dynamic Wallpaper"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(24);
    form_ = buildForm();
    // The filter watches the form's layout requests so the dialog's minimum height can follow the
    // form's wrapped text.
    form_->installEventFilter(this);
    root->addWidget(form_, 0, Qt::AlignTop);
    root->addWidget(buildPreview(), 1);
    setMinimumWidth(860);

    // Observation starts before the restore, so the restored settings reach the widgets through
    // refresh.
    observation_ = model_->observe([this] { refresh(); });
    model_->restoreLastSettings();
    refresh();
    // Typing goes to the prompt, not to the mode buttons that come first in the tab order.
    prompt_->setFocus();
}

CreateWallpaperSheet::~CreateWallpaperSheet()
{
    // With the observation cancelled, nothing the model does during its teardown can call refresh
    // on widgets that are being destroyed.
    observation_.cancel();
    // The model's run must stop before the widgets it reports into go.
    model_.reset();
    deleteChildrenFirst(*this);
}

QWidget* CreateWallpaperSheet::buildForm()
{
    auto* form = new QWidget(this);
    form->setFixedWidth(360);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(makeLabel(QStringLiteral("Create Dynamic Wallpaper"), TextStyle::title2, false, form));
    auto* subtitle
        = makeLabel(QStringLiteral("Enter a prompt, then preview your new time-of-day sequence as it builds."),
            TextStyle::subheadline, true, form);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    column->addLayout(header);

    QHBoxLayout* modeRow = nullptr;
    modes_ = segments(allGenerationModes, form, modeRow);
    column->addLayout(modeRow);
    connect(modes_, &QButtonGroup::idClicked, this,
        [this](int id) { model_->setMode(allGenerationModes[static_cast<std::size_t>(id)]); });

    well_ = new ImageWell({ .onPick = [this] { model_->chooseStartingImage(); },
                              .onClear = [this] { model_->clearStartingImage(); },
                              .onDropData =
                                  [this](DroppedImage dropped) {
                                      model_->acceptDroppedImage(std::move(dropped.data), std::move(dropped.url));
                                  } },
        form);
    column->addWidget(well_);

    auto* promptBlock = new QVBoxLayout;
    promptBlock->setSpacing(8);
    promptHeading_ = makeSectionHeading({}, form);
    promptBlock->addWidget(promptHeading_);
    prompt_ = new MoodField(QStringLiteral("A quiet alpine lake, soft fog, cinematic light"), form);
    // Fires for every edit. refresh blocks this signal while showing the model's text, so the two
    // never loop.
    connect(prompt_, &QPlainTextEdit::textChanged, this,
        [this] { model_->setPrompt(prompt_->toPlainText().toStdString()); });
    promptBlock->addWidget(prompt_);
    promptBlock->addWidget(new MoodChips(
        moodSuggestions, [this](std::string_view suggestion) { model_->appendMoodSuggestion(suggestion); }, form));
    column->addLayout(promptBlock);

    auto* smoothBlock = new QVBoxLayout;
    smoothBlock->setSpacing(8);
    smoothBlock->addWidget(makeSectionHeading(QStringLiteral("Transition smoothness"), form));
    QHBoxLayout* smoothRow = nullptr;
    smoothness_ = segments(allSmoothnessPresets, form, smoothRow);
    smoothBlock->addLayout(smoothRow);
    connect(smoothness_, &QButtonGroup::idClicked, this,
        [this](int id) { model_->setSmoothness(allSmoothnessPresets[static_cast<std::size_t>(id)]); });
    column->addLayout(smoothBlock);

    advancedToggle_ = new QToolButton(form);
    advancedToggle_->setText(QStringLiteral("Advanced"));
    advancedToggle_->setCheckable(true);
    advancedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advancedToggle_->setAutoRaise(true);
    connect(advancedToggle_, &QToolButton::toggled, this, [this](bool open) { model_->setShowAdvanced(open); });
    column->addWidget(advancedToggle_);

    advanced_ = new QWidget(form);
    auto* advancedColumn = new QVBoxLayout(advanced_);
    advancedColumn->setContentsMargins(0, 4, 0, 0);
    advancedColumn->setSpacing(12);
    auto* sizeBlock = new QVBoxLayout;
    sizeBlock->setSpacing(6);
    sizeBlock->addWidget(makeSectionHeading(QStringLiteral("Size"), advanced_));
    size_ = new QComboBox(advanced_);
    size_->setAccessibleName(QStringLiteral("Size"));
    for (const auto& option : sizeOptions)
        size_->addItem(toQString(option.label), toQString(option.value));
    // activated fires only for a user's choice, and the item's data holds the size value rather
    // than its label.
    connect(size_, &QComboBox::activated, this,
        [this](int index) { model_->setSize(size_->itemData(index).toString().toStdString()); });
    sizeBlock->addWidget(size_);
    auto* sizeNote = makeLabel(QStringLiteral("Uses Apple wallpaper aspect ratios (16:9, 16:10) plus common presets."),
        TextStyle::caption, true, advanced_);
    sizeNote->setWordWrap(true);
    sizeBlock->addWidget(sizeNote);
    advancedColumn->addLayout(sizeBlock);
    auto* stepperRow = new QHBoxLayout;
    tweensLabel_ = makeSectionHeading({}, advanced_);
    stepperRow->addWidget(tweensLabel_);
    stepperRow->addStretch();
    tweens_ = new QSpinBox(advanced_);
    tweens_->setRange(minTweenCount, maxTweenCount);
    tweens_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // valueChanged also fires for programmatic changes, which is why refresh blocks it while
    // setting the value.
    connect(tweens_, &QSpinBox::valueChanged, this, [this](int value) { model_->setTweenCount(value); });
    stepperRow->addWidget(tweens_);
    advancedColumn->addLayout(stepperRow);
    column->addWidget(advanced_);

    keyWarning_ = makeLabel({}, TextStyle::caption, true, form);
    keyWarning_->setWordWrap(true);
    column->addWidget(keyWarning_);

    auto* buttons = new QHBoxLayout;
    closeButton_ = new QPushButton(form);
    // With auto-default off, Return goes to the Create button, which is the default, and not to
    // Close.
    closeButton_->setAutoDefault(false);
    connect(closeButton_, &QPushButton::clicked, this, [this] { model_->cancelOrClose(); });
    buttons->addWidget(closeButton_);
    buttons->addStretch();
    createButton_ = new QPushButton(symbolIcon(QStringLiteral("sparkles")), QStringLiteral("Create Wallpaper"), form);
    createButton_->setDefault(true);
    connect(createButton_, &QPushButton::clicked, this, [this] { model_->startGeneration(); });
    buttons->addWidget(createButton_);
    column->addLayout(buttons);
    column->addStretch();
    return form;
}

QWidget* CreateWallpaperSheet::buildPreview()
{
    auto* side = new QWidget(this);
    side->setMinimumWidth(420);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeSectionHeading(QStringLiteral("Preview"), side));

    preview_ = new PreviewBox(side);
    auto* overlay = new QGridLayout(preview_);
    // Two cards show the same status: one centred over an empty preview, the other below a preview
    // image. refresh shows at most one of them.
    overlayCard_ = new ProgressCard(preview_);
    overlay->addWidget(overlayCard_, 0, 0, Qt::AlignCenter);
    column->addWidget(preview_, 1);

    belowCard_ = new ProgressCard(side);
    column->addSpacing(8);
    column->addWidget(belowCard_);
    return side;
}

void CreateWallpaperSheet::refresh()
{
    const auto& form = model_->form();
    const auto& status = model_->status();

    const QSignalBlocker blockModes(modes_);
    // The button is found by the enum's integer value, matching the id segments gave it.
    modes_->button(static_cast<int>(form.mode))->setChecked(true);
    const bool relight = form.mode == GenerationMode::relight;
    well_->setVisible(relight);
    // The well receives the decoded picture, whether bytes are present (a picture that fails to
    // decode is null), and the file name when a path is known.
    well_->setImage(form.startingPicture, form.startingImageData.has_value(),
        form.startingImageURL ? std::optional<std::string>(form.startingImageURL->filename().string()) : std::nullopt);
    promptHeading_->setText(relight ? QStringLiteral("Prompt (optional)") : QStringLiteral("Prompt"));
    {
        // The blocker is scoped to this block, so it covers only showText.
        const QSignalBlocker blockPrompt(prompt_);
        prompt_->showText(form.prompt);
    }

    const QSignalBlocker blockSmoothness(smoothness_);
    smoothness_->button(static_cast<int>(form.smoothness))->setChecked(true);
    {
        const QSignalBlocker blockToggle(advancedToggle_);
        advancedToggle_->setChecked(form.showAdvanced);
        advancedToggle_->setArrowType(form.showAdvanced ? Qt::DownArrow : Qt::RightArrow);
    }
    advanced_->setVisible(form.showAdvanced);
    {
        const QSignalBlocker blockSize(size_);
        // A size that is none of the rows leaves the menu without a selection.
        size_->setCurrentIndex(size_->findData(QString::fromStdString(form.size)));
        const QSignalBlocker blockTweens(tweens_);
        tweens_->setValue(form.tweenCount);
    }
    tweensLabel_->setText(QStringLiteral("Exact tweens: %1").arg(form.tweenCount));
    // The warning text depends on whether the missing piece is the server address or a key. Its
    // visibility is decided separately on the next line.
    keyWarning_->setText(model_->lacksServer()
            ? QStringLiteral("No image server is set, so nothing can be generated through one. To use a key of "
                             "your own, set OPENAI_API_KEY or GEMINI_API_KEY in the environment Tidelumine starts "
                             "from and open this sheet again; or name a server under Settings > Advanced.")
            : QStringLiteral("Set OPENAI_API_KEY or GEMINI_API_KEY in your environment to enable generation."));
    keyWarning_->setVisible(model_->showsMissingKeyWarning());

    closeButton_->setText(status.isGenerating ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    // canGenerate already returns false while generating, so the button is disabled during a run.
    createButton_->setEnabled(model_->canGenerate());

    preview_->setImage(model_->previewImage());
    const auto phaseLabel = model_->currentPhaseLabel();
    overlayCard_->showStatus(status, phaseLabel);
    belowCard_->showStatus(status, phaseLabel);
    // A cancelled or failed run leaves its end on the card until the next start; before the first
    // start the status line is empty.
    const bool showsCard = status.isGenerating || !status.progressMessage.empty();
    // Only one card is visible: over the preview while it is empty, below it once it has an image.
    overlayCard_->setVisible(showsCard && !preview_->hasImage());
    belowCard_->setVisible(showsCard && preview_->hasImage());

    // refresh runs on every change, so alertShown_ keeps one alert open per error instead of one
    // per notification.
    if (status.errorMessage && !alertShown_) showFailureAlert();
}

void CreateWallpaperSheet::showFailureAlert()
{
    alertShown_ = true;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Generation Failed"),
        QString::fromStdString(model_->status().errorMessage.value_or("Unknown error")), QMessageBox::NoButton, this);
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    // The box deletes itself on close, so the sheet keeps no pointer to it.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    connect(alert, &QMessageBox::finished, this, [this] {
        // The flag is cleared before dismissError. The refresh that dismissError triggers then
        // finds no error and opens no new alert.
        alertShown_ = false;
        model_->dismissError();
    });
    alert->open();
}

void CreateWallpaperSheet::reject()
{
    // Escape during a run requests a cancel instead of closing, and the dialog stays open until
    // the run has ended.
    model_->cancelOrClose();
}

void CreateWallpaperSheet::closeEvent(QCloseEvent* event)
{
    // The close is ignored. The dialog closes only when the model calls its close callback, which
    // happens at once when idle.
    event->ignore();
    model_->cancelOrClose();
}

bool CreateWallpaperSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::LayoutRequest) fitFormHeight();
    return QDialog::eventFilter(watched, event);
}

// The form's wrapped captions make its height depend on its width, which a dialog's minimum
// size leaves out; without this the sheet opened too short and squeezed the image well's button
// over its caption. The form's width is fixed, so its height for that width is all it needs.
void CreateWallpaperSheet::fitFormHeight()
{
    const auto margins = layout()->contentsMargins();
    // The form's height for its fixed width plus the root's margins. For example, a form needing
    // 600 pixels with margins of 28 and 28 gives a minimum of 656.
    setMinimumHeight(form_->heightForWidth(form_->width()) + margins.top() + margins.bottom());
}

QDialog* makeCreateWallpaperSheet(LibraryContext& context, QWidget* parent)
{
    auto& generation = context.generation;
    const auto& providers = *generation.providers;
    CreateWallpaperServices services {
        .appState = context.appState,
        .imageService = *generation.providers,
        .server = generation.server,
        .serverURL = serverAddress(generation),
        .chooseImageFile
        = [dialogs = context.dialogs] { return dialogs ? dialogs->runOpenImagePanel(std::nullopt) : std::nullopt; },
        .userDataFolder = [&environment = generation.environment] { return userDataFolder(environment); },
        .poster = postToMainThread,
    };
    // The model is chosen once, at opening, from the server address and the provider keys. Keys
    // set later take effect only in a newly opened sheet.
    const std::string model = sheetModel(
        !routesNowhere(services.serverURL()), providers.gemini->isConfigured(), providers.openAI->isConfigured());
    return new CreateWallpaperSheet(std::move(services), model, parent);
}

} // namespace tl::ui
