/*
 * Builds the three settings pages as plain widgets that read and write one AppSettings store. Each
 * control writes its value straight into a store property when the user acts. Each page also
 * observes those properties and redraws itself in refresh(), so changes made elsewhere, such as a
 * reset, show up at once. Refresh sets controls under signal blockers, and the write paths use
 * user-only signals (idClicked, clicked, textEdited), so mirroring the store never writes back
 * into it.
 */
#include "shell/SettingsPages.h"

#include "app/AppSettings.h"
#include "ui/common/PaintedIcon.h"
#include "ui/common/Typography.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tl {
namespace {

using ui::makeDivider;
using ui::makeLabel;
using ui::TextStyle;

// Fixed width for the right-aligned row titles, so the values in the rows beside them start in one
// column.
constexpr int rowLabelWidth = 100;

// One tab's form: a stack with the default margins.
QVBoxLayout* pageStack(QWidget* page, int spacing)
{
    // The layout is installed on the page itself, so the page owns it and every widget added to
    // it.
    auto* stack = new QVBoxLayout(page);
    stack->setSpacing(spacing);
    return stack;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(rowLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Absent bundle values read as "Unknown" rather than leaving the row blank.
QString bundleText(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QStringLiteral("Unknown");
}

GeneralSettingsView::GeneralSettingsView(const BundleInfo& bundle, QWidget* parent)
    : QWidget(parent)
{
    auto* stack = pageStack(this, 12);
    stack->addWidget(makeLabel(QStringLiteral("Application Settings"), TextStyle::headline, false, this));
    auto* about = makeLabel(QStringLiteral("Tidelumine makes dynamic desktop wallpapers for GNOME and KDE "
                                           "Plasma from the sun's position and AI-generated images."),
        TextStyle::caption, true, this);
    about->setWordWrap(true);
    stack->addWidget(about);
    stack->addWidget(makeDivider(Qt::Horizontal, this));
    // Two title/value rows, Version and Build. The value label takes the stretch, so long values
    // grow to the right of the fixed-width title.
    for (const auto& [title, value] : { std::pair { QStringLiteral("Version:"), bundleText(bundle.shortVersion) },
             std::pair { QStringLiteral("Build:"), bundleText(bundle.buildNumber) } }) {
        auto* row = new QHBoxLayout;
        row->addWidget(rowLabel(title, this));
        row->addWidget(makeLabel(value, TextStyle::body, true, this), 1);
        stack->addLayout(row);
    }
    stack->addStretch(1);
}

UpdatesSettingsView::UpdatesSettingsView(AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , channels_(new QButtonGroup(this))
{
    auto* stack = pageStack(this, 16);
    stack->addWidget(makeLabel(QStringLiteral("Update Channel"), TextStyle::headline, false, this));
    auto* picker = new QHBoxLayout;
    picker->addWidget(new QLabel(QStringLiteral("Channel:"), this), 0, Qt::AlignTop);
    auto* options = new QVBoxLayout;
    for (const auto& [channel, title, description] : {
             std::tuple { UpdateChannel::stable, QStringLiteral("Stable"),
                 QStringLiteral("Receive stable, production-ready updates") },
             std::tuple { UpdateChannel::beta, QStringLiteral("Beta"),
                 QStringLiteral("Early access to new features (may be unstable)") },
         }) {
        auto* option = new QRadioButton(title, this);
        // The button id is the channel's enum value. The click handler and refresh() therefore
        // convert between ids and channels by a plain cast, with no lookup table.
        channels_->addButton(option, static_cast<int>(channel));
        options->addWidget(option);
        auto* note = makeLabel(description, TextStyle::caption, true, this);
        // Indents the description so it sits under the radio button's text rather than under its
        // circle.
        note->setIndent(22);
        options->addWidget(note);
    }
    picker->addLayout(options, 1);
    stack->addLayout(picker);
    auto* advice = makeLabel(QStringLiteral("Choose how frequently you want to receive updates. Beta releases may "
                                            "contain new features but could be less stable."),
        TextStyle::caption, true, this);
    advice->setWordWrap(true);
    stack->addWidget(advice);
    stack->addStretch(1);

    // Only a click on an option writes; the store ignores the channel already set.
    connect(channels_, &QButtonGroup::idClicked, this,
        [this](int id) { settings_.updateChannel = static_cast<UpdateChannel>(id); });
    // The observation is kept in a member so the callback stays registered for as long as the view
    // exists.
    observation_ = settings_.updateChannel.observe([this] { refresh(); });
    refresh();
}

void UpdatesSettingsView::refresh()
{
    // Keeps the group's signals quiet while it mirrors the stored channel.
    const QSignalBlocker quiet(channels_);
    channels_->button(static_cast<int>(settings_.updateChannel.get()))->setChecked(true);
}

// The custom-server rows live in their own container widget, so a single setVisible call hides or
// shows them all together.
AdvancedSettingsView::AdvancedSettingsView(AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , useCustomServer_(new QCheckBox(QStringLiteral("Use custom server"), this))
    , customRows_(new QWidget(this))
    , serverURL_(new QLineEdit(customRows_))
    , currentServer_(makeLabel(QString(), TextStyle::caption, true, this))
    , reset_(new QPushButton(QStringLiteral("Reset to Defaults"), this))
{
    auto* stack = pageStack(this, 16);
    stack->addWidget(makeLabel(QStringLiteral("Server Configuration"), TextStyle::headline, false, this));
    stack->addWidget(useCustomServer_);

    auto* rows = new QVBoxLayout(customRows_);
    // Zero margins keep the nested rows flush with the checkbox above them.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(rowLabel(QStringLiteral("Server URL:"), customRows_));
    serverURL_->setPlaceholderText(QStringLiteral("https://..."));
    addressRow->addWidget(serverURL_, 1);
    rows->addLayout(addressRow);
    auto* warning = new QLabel(QStringLiteral("Warning: Only change this if you know what you're doing. Invalid URLs "
                                              "may cause the app to malfunction."),
        customRows_);
    warning->setFont(ui::styledFont(TextStyle::caption));
    warning->setStyleSheet(QStringLiteral("color: orange;"));
    warning->setWordWrap(true);
    rows->addWidget(warning);
    stack->addWidget(customRows_);
    stack->addWidget(makeDivider(Qt::Horizontal, this));

    auto* current = new QHBoxLayout;
    current->addWidget(makeLabel(QStringLiteral("Current server:"), TextStyle::body, true, this));
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospace.setPointSizeF(ui::styledFont(TextStyle::caption).pointSizeF());
    currentServer_->setFont(monospace);
    currentServer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    current->addWidget(currentServer_, 1);
    stack->addLayout(current);
    // In a dialog a push button would otherwise become the default button. Pressing Enter in the
    // URL field would then reset every setting.
    reset_->setAutoDefault(false);
    stack->addWidget(reset_, 0, Qt::AlignLeft);
    stack->addStretch(1);

    // clicked fires only on user action, so refresh()'s setChecked does not write the value back.
    connect(useCustomServer_, &QCheckBox::clicked, this, [this](bool on) { settings_.useCustomServer = on; });
    // Stored keystroke by keystroke, as typed.
    connect(serverURL_, &QLineEdit::textEdited, this,
        [this](const QString& text) { settings_.customServerURL = text.toStdString(); });
    connect(reset_, &QPushButton::clicked, this, [this] { settings_.resetToDefaults(); });
    // Both properties share one refresh, because either can change what the page shows, including
    // the effective server.
    const auto update = [this] { refresh(); };
    observations_.push_back(settings_.useCustomServer.observe(update));
    observations_.push_back(settings_.customServerURL.observe(update));
    refresh();
}

void AdvancedSettingsView::refresh()
{
    const QSignalBlocker quiet(useCustomServer_);
    useCustomServer_->setChecked(settings_.useCustomServer.get());
    // The address row and its warning are shown only while the custom server is on.
    customRows_->setVisible(settings_.useCustomServer.get());
    const QString address = QString::fromStdString(settings_.customServerURL.get());
    // Rewriting the text under the cursor while typing would move the cursor.
    if (serverURL_->text() != address) serverURL_->setText(address);
    // Shows the address actually in use from serverURL(), not the typed one. An empty typed
    // address falls back to the environment or the release server.
    currentServer_->setText(QString::fromStdString(settings_.serverURL()));
}

} // namespace tl
