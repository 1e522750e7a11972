/*
 * Builds the settings dialog as one tab widget with a page per entry of allTabs, added in that
 * array's order. A tab's index therefore equals its position in allTabs, and selectedTab and
 * selectTab convert between the two on that basis. Every show the program itself triggers returns
 * the dialog to the first tab.
 */
#include "shell/SettingsView.h"

#include "platform/qt/QtText.h"
#include "shell/SettingsPages.h"
#include "ui/common/Symbols.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tl {
namespace {

// The dialog has a fixed size, so it cannot be resized.
constexpr QSize windowSize(500, 350);

// Icon name for each tab. The return after the switch covers a value outside the enumeration.
const char* tabSymbol(SettingsView::SettingsTab tab)
{
    switch (tab) {
    case SettingsView::SettingsTab::general:
        return "gear";
    case SettingsView::SettingsTab::updates:
        return "arrow.down.circle";
    case SettingsView::SettingsTab::advanced:
        return "wrench.and.screwdriver";
    }
    return "gear";
}

} // namespace

SettingsView::SettingsView(AppSettings& settings, BundleInfo bundle, QWidget* parent)
    : QDialog(parent)
    , tabs_(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(windowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(tabs_);
    // Pages are created only for the tabs in allTabs, so a build without the update check never
    // constructs an updates page.
    for (const auto tab : allTabs) {
        QWidget* page = nullptr;
        switch (tab) {
        case SettingsTab::general:
            page = new GeneralSettingsView(bundle, tabs_);
            break;
        case SettingsTab::updates:
            page = new UpdatesSettingsView(settings, tabs_);
            break;
        case SettingsTab::advanced:
            page = new AdvancedSettingsView(settings, tabs_);
            break;
        }
        const std::string_view title = rawValue(tab);
        tabs_->addTab(page, ui::symbolIcon(QString::fromLatin1(tabSymbol(tab))), toQString(title));
    }
}

SettingsView::SettingsTab SettingsView::selectedTab() const
{
    // currentIndex is -1 when there are no tabs. It is clamped to 0 so the array is never indexed
    // out of range.
    return allTabs[static_cast<std::size_t>(std::max(0, tabs_->currentIndex()))];
}

void SettingsView::selectTab(SettingsTab tab)
{
    // A tab absent from this build, such as updates without the update check, is ignored and the
    // current tab stays.
    if (const auto shown = std::ranges::find(allTabs, tab); shown != allTabs.end())
        tabs_->setCurrentIndex(static_cast<int>(shown - allTabs.begin()));
}

void SettingsView::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only shows the program asks for reset the tab.
    if (!event->spontaneous()) selectTab(SettingsTab::general);
    QDialog::showEvent(event);
}

} // namespace tl
