/*
 * Keeps the update channel and custom server settings in step with storage: each observable's
 * did-set handler writes the new value through, the channel to the channel manager and the server
 * values to defaults. serverURL chooses between the typed address and the resolved one.
 */
#include "app/AppSettings.h"

#include "app/update/ServerAddresses.h"

namespace tl {

AppSettings::AppSettings(Defaults& defaults, UpdateChannelManager& channels, const Environment& environment)
    : defaults_(defaults)
    , channels_(channels)
    , environment_(environment)
{
    // The handlers are installed before load(), so loading itself writes the values back.
    updateChannel.setDidSet([this](UpdateChannel) { channels_.setCurrentChannel(updateChannel.get()); });
    useCustomServer.setDidSet([this](bool) { defaults_.set(useCustomServerKey, useCustomServer.get()); });
    customServerURL.setDidSet(
        [this](const std::string&) { defaults_.set(serverURLOverrideKey, customServerURL.get()); });
    load();
}

void AppSettings::load()
{
    updateChannel = channels_.currentChannel();
    useCustomServer = defaults_.boolean(useCustomServerKey).value_or(false);
    customServerURL = defaults_.string(serverURLOverrideKey).value_or(std::string());
}

std::string AppSettings::serverURL() const
{
    // An address switched on but left empty falls back, as does one switched off.
    if (useCustomServer.get() && !customServerURL.get().empty()) return customServerURL.get();
    return resolvedServerURL(environment_);
}

void AppSettings::resetToDefaults()
{
    // Resetting goes through the same handlers, so the defaults are stored too.
    updateChannel = UpdateChannel::stable;
    useCustomServer = false;
    customServerURL = std::string();
}

} // namespace tl
