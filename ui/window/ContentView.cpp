/*
 * Assembles the main window's content and connects the command center's hooks to it. The short
 * constructor passes the engine's export services and an empty panel, which the full constructor
 * replaces with the Qt file panel. Construction creates the shared library context first, then the
 * library view, the export controller and the toolbar. It then lays out the library beside the
 * inspector column, installs the `addImages` and `openDynamicWallpaper` hooks, and hands sheet
 * creation to WindowSheets through `makeSheet`. The destructor clears those hooks and drops the
 * opener and the sheets before deleting the child panes, and the panes go before the context. An
 * export starts from the sheet's Export button, which snapshots the options, waits briefly, asks
 * the panel for a file, remembers its folder and runs the export.
 */
#include "ui/window/ContentView.h"

#include "app/AppCommandCenter.h"
#include "app/export/ExportTarget.h"
#include "app/package/ProjectIO.h"
#include "app/state/AppState.h"
#include "app/state/AppUIState.h"
#include "platform/qt/EventLoop.h"
#include "ui/common/ChildLifetime.h"
#include "ui/common/SheetPresenter.h"
#include "ui/desktop/DesktopBackgroundController.h"
#include "ui/export/ExportController.h"
#include "ui/export/ExportOptionsSheet.h"
#include "ui/export/ExportResultView.h"
#include "ui/generation/CreateWallpaperSheet.h"
#include "ui/inspector/InspectorColumn.h"
#include "ui/inspector/InspectorView.h"
#include "ui/inspector/SolarDebugView.h"
#include "ui/library/DynamicWallpaperOpener.h"
#include "ui/library/ImageImporter.h"
#include "ui/library/ImagesLibraryView.h"
#include "ui/library/LibraryContext.h"
#include "ui/window/AppActions.h"
#include "ui/window/WindowSheets.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace tl {
namespace {

// The export sheet's Export waits this long before asking for the file, so the click finishes first.
constexpr int exportPanelDelayMs = 100;

} // namespace

// Delegates with the engine's export services and an empty panel, so the file panel falls back to
// the Qt one.
ContentView::ContentView(
    AppCommandCenter& commandCenter, AppActions& actions, GenerationServices& generation, QWidget* parent)
    : ContentView(commandCenter, actions, generation, engineExportServices(), {}, parent)
{
}

ContentView::ContentView(AppCommandCenter& commandCenter, AppActions& actions, GenerationServices& generation,
    ExportServices services, ui::ExportFilePanel panel, QWidget* parent)
    : QWidget(parent)
    , commandCenter_(commandCenter)
    , appState_(commandCenter.appState)
    , uiState_(commandCenter.uiState)
    , panel_(panel ? std::move(panel) : ui::qtExportFilePanel(this))
    , context_(std::make_unique<ui::LibraryContext>(appState_, uiState_, *window(), generation))
    , library_(new ui::ImagesLibraryView(
          *context_, [this] { commandCenter_.presentImportPanel(); },
          [this] { commandCenter_.requestGenerateTimeline(); }, this))
    , export_(new ui::ExportController(appState_, uiState_, std::move(services), this))
    , toolbar_(new QToolBar(QStringLiteral("Toolbar"), this))
{
    // The context gets the project's dialogs only after construction. Nothing built before this
    // line may use `context_->dialogs` during its own construction.
    context_->dialogs = &commandCenter.projectIO.dialogs();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(library_, 1);
    auto* inspector = new ui::InspectorColumn(*context_, this);
    layout->addWidget(inspector);
    ui::DesktopBackgroundController::attach(
        actions.setDesktopBackground, appState_, inspector->inspector(), commandCenter.projectIO.dialogs(), *this);
    setDesktopBackgroundAction_ = &actions.setDesktopBackground;
    buildToolbar(actions);
    // While this view exists, files passed to the command center go to the library's importer. The
    // destructor clears the hook again.
    commandCenter_.addImages
        = [this](const std::vector<std::filesystem::path>& files) { library_->importer().import(files); };
    // The location callback looks up the solar view on each call. Before the inspector has shown a
    // frame there is none, and the callback returns no location.
    wallpaperOpener_ = std::make_unique<ui::DynamicWallpaperOpener>(
        appState_, *context_->dialogs,
        [inspector]() -> std::optional<Location> {
            // The sun preview exists only while the inspector has shown a frame.
            auto* solar = inspector->inspector().solarView();
            return solar ? solar->model().effectiveLocation() : std::nullopt;
        },
        postToMainThread);
    commandCenter_.openDynamicWallpaper = [this](const std::filesystem::path& heic) { wallpaperOpener_->open(heic); };

    // Switching to single view triggers `viewModeChanged`, which may select the first image.
    observations_.push_back(uiState_.viewMode.observe([this] { viewModeChanged(); }));
    // Created last, after the context and the library exist, because `makeSheet` uses both.
    sheets_ = std::make_unique<ui::WindowSheets>(
        uiState_, context_->sheets(), [this](AppUIState::ActiveSheet sheet) { return makeSheet(sheet); });
}

ContentView::~ContentView()
{
    // The hooks are cleared first, so the command center cannot call into a view that is being
    // torn down.
    commandCenter_.addImages = nullptr;
    commandCenter_.openDynamicWallpaper = nullptr;
    wallpaperOpener_.reset();
    sheets_.reset();
    // The panes use the library context; they go before it does.
    ui::deleteChildrenFirst(*this);
}

void ContentView::buildToolbar(AppActions& actions)
{
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(18, 18));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    toolbar_->addAction(&actions.importImages);
    toolbar_->addSeparator();
    toolbar_->addAction(&actions.generateTimeline);
    toolbar_->addAction(&actions.autoTween);
    toolbar_->addSeparator();
    openAction_ = &actions.open;
    toolbar_->addAction(&actions.open);
    toolbar_->addAction(&actions.save);
    toolbar_->addAction(&actions.exportWallpaper);
    // `widgetForAction` can return null. The Open button then gets no filter, and the hover icon
    // never changes.
    if (QWidget* openButton = toolbar_->widgetForAction(openAction_)) openButton->installEventFilter(this);
    toolbar_->addSeparator();
    toolbar_->addActions(actions.viewModes.actions());

    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    toolbar_->addAction(&actions.toggleInspector);
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    // The button widget is looked up afresh on each event, so events from other watched objects
    // are ignored here.
    if (watched == toolbar_->widgetForAction(openAction_)) {
        if (event->type() == QEvent::Enter) uiState_.isHoveringOpenButton = true;
        if (event->type() == QEvent::Leave) uiState_.isHoveringOpenButton = false;
    }
    // Always hands the event on, so the button still receives its enter and leave events.
    return QWidget::eventFilter(watched, event);
}

ui::ExportOptionsSheet* ContentView::exportSheet()
{
    return qobject_cast<ui::ExportOptionsSheet*>(context_->sheets().current());
}

void ContentView::viewModeChanged()
{
    // Entering single view with nothing selected selects the first image. An empty library leaves
    // the selection empty.
    if (uiState_.viewMode.get() != LibraryViewMode::single) return;
    const auto& images = appState_.images.get();
    if (appState_.selectedImageIds.get().empty() && !images.empty()) appState_.select(images.front().id);
}

QDialog* ContentView::makeSheet(AppUIState::ActiveSheet sheet)
{
    switch (sheet) {
    case AppUIState::ActiveSheet::exportOptions: {
        // Each showing starts from an empty display, whatever the last run left.
        uiState_.exportProgress = 0.0;
        uiState_.exportMessage = std::string();
        uiState_.isExportingHeic = false;
        uiState_.exportFrames.set({});
        uiState_.exportedFile = std::nullopt;
        auto* exportSheet = new ui::ExportOptionsSheet(uiState_,
            {
                .onCancel = [this] { uiState_.activeSheet = std::nullopt; },
                .onCancelExport = [this] { uiState_.cancelExport(); },
                .onExport = [this] { startExport(); },
            },
            window());
        exportSheet->setThumbnails(context_->thumbnails());
        exportSheet->setMode(appState_.mode.get());
        // Tweens are blended again from the upscaled key frames, so only key frames are upscaled.
        std::vector<std::filesystem::path> keyFrames;
        for (const auto& image : appState_.images.get()) {
            // Key frames without a source path have no file to upscale and are left out.
            if (!image.isTween && image.sourcePath) keyFrames.emplace_back(*image.sourcePath);
        }
        exportSheet->setKeyFrames(std::move(keyFrames), export_->services().probeSecondsPerTile);
        // The wallpaper just written goes onto the desktop from beside "Export complete!".
        auto* setBackground = new QPushButton(setDesktopBackgroundAction_->text());
        connect(setBackground, &QPushButton::clicked, setDesktopBackgroundAction_, &QAction::trigger);
        exportSheet->resultView().addFileButton(setBackground);
        return exportSheet;
    }
    case AppUIState::ActiveSheet::magicGenerate:
        return ui::makeCreateWallpaperSheet(*context_, window());
    }
    // Reached only for a sheet value the switch does not handle, in which case no dialog is made.
    return nullptr;
}

void ContentView::startExport()
{
    // The options are copied now, so changes made during the delay do not alter this export.
    const HeicExportOptions options = uiState_.exportOptions.get();
    QTimer::singleShot(exportPanelDelayMs, this, [this, options] { exportHeic(options); });
}

void ContentView::exportHeic(const HeicExportOptions& options)
{
    // A cancelled panel returns no path. The export then stops before the last directory is
    // changed.
    const auto output
        = panel_(proposedExportFileName(appState_.currentProjectPath.get()), uiState_.lastExportDirectory.get());
    if (!output) return;
    uiState_.lastExportDirectory = output->parent_path();
    export_->runExport(*output, options);
}

} // namespace tl
