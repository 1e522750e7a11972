/*
 * Builds the presets section for the mode current at construction. In appearance mode it is one
 * row of buttons that mark the selected image light or dark; otherwise it is a grid of time-of-day
 * buttons that set its altitude and azimuth. addButton creates every button and records it in
 * buttons_. arrangeGrid places the time buttons in as many columns as the width allows and reruns
 * on every resize. The mode is read only once, so a mode change needs a new view.
 */
#include "ui/inspector/PresetsView.h"

#include "app/state/AppState.h"
#include "app/state/TimeOfDayTable.h"
#include "platform/qt/QtText.h"
#include "ui/common/Symbols.h"
#include "ui/common/Typography.h"
#include "ui/inspector/PresetArtwork.h"
#include "ui/inspector/Presets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tl::ui {
namespace {

constexpr int spacing = 8;
constexpr int labelPadding = 8;

} // namespace

int adaptiveColumnCount(int width, int minimumWidth, int gap)
{
    // Guards the division below and falls back to a single column.
    if (minimumWidth <= 0) return 1;
    // n columns need n·minimumWidth + (n−1)·gap, and adding one gap to the width makes that
    // divisible: width 316, minimum 100, gap 8 gives 324/108 = 3, while 315 gives 2. The result is
    // at least 1, even when the view is narrower than one column.
    return std::max(1, (width + gap) / (minimumWidth + gap));
}

PresetsView::PresetsView(AppState& appState, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The width decides the columns, never the other way round: a grid laid out for a wide view
    // must not keep the view from narrowing again.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumWidth(minimumColumnWidth);
    layout->addWidget(makeLabel(QStringLiteral("Presets"), TextStyle::headline, false, this));

    if (appState.mode.get() == WallpaperMode::appearance) {
        auto* row = new QHBoxLayout;
        row->setSpacing(spacing);
        for (const auto& preset : kAppearancePresets) {
            auto* button
                = addButton(toQString(preset.title), symbolIcon(toQString(preset.symbol)), toQString(preset.helpText));
            connect(button, &QPushButton::clicked, this,
                [&appState, isLight = preset.isLight] { setLight(appState, isLight); });
            row->addWidget(button);
        }
        layout->addLayout(row);
        // grid_ stays null on this path, so arrangeGrid and resizes do nothing for the appearance
        // row.
        return;
    }
    grid_ = new QGridLayout;
    grid_->setSpacing(spacing);
    layout->addLayout(grid_);
    for (const auto& row : kTimeOfDayTable) {
        // The buttons are not put in the grid here; arrangeGrid places them.
        auto* button = addButton(toQString(row.label), presetArtwork(toQString(row.iconName)), toQString(row.helpText));
        connect(button, &QPushButton::clicked, this,
            [&appState, altitude = row.altitude, azimuth = row.azimuth] { applyPreset(appState, altitude, azimuth); });
    }
    arrangeGrid();
}

QPushButton* PresetsView::addButton(const QString& title, const QIcon& icon, const QString& helpText)
{
    auto* button = new QPushButton(icon, title, this);
    button->setToolTip(helpText);
    button->setAutoDefault(false);
    button->setIconSize(QSize(18, 18));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The column, not the title, sets the width, so the grid can always fit its columns.
    button->setMinimumWidth(minimumColumnWidth);
    // The button's natural height plus the padding, so the icon and title have room around them.
    button->setMinimumHeight(button->sizeHint().height() + labelPadding);
    buttons_.push_back(button);
    return button;
}

void PresetsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeGrid();
}

void PresetsView::arrangeGrid()
{
    if (!grid_) return;
    const int columns = adaptiveColumnCount(width(), minimumColumnWidth, spacing);
    // If the column count is the same as at the last placement, the buttons stay where they are,
    // so most resize events cost nothing.
    if (columns == columns_) return;
    columns_ = columns;
    for (auto* button : buttons_)
        grid_->removeWidget(button);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto index = static_cast<int>(i);
        // Filled row by row: with 3 columns, button 4 goes to row 1, column 1.
        grid_->addWidget(buttons_[i], index / columns, index % columns);
    }
    for (int column = 0; column < grid_->columnCount(); ++column)
        grid_->setColumnStretch(column, column < columns);
}

} // namespace tl::ui
