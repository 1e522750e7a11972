/*
 * Stores the update channel in the defaults and builds the feed address for it. Changing the
 * channel posts a notification that other objects observe.
 */
#include "app/update/UpdateChannel.h"

#include "platform/Log.h"

namespace tl {

UpdateChannelManager::UpdateChannelManager(Defaults& defaults, NotificationCenter& notifications)
    : defaults_(defaults)
    , notifications_(notifications)
{
}

UpdateChannel UpdateChannelManager::currentChannel() const
{
    // A missing or unknown stored value reads as stable.
    return defaults_.string(channelKey) == "beta" ? UpdateChannel::beta : UpdateChannel::stable;
}

void UpdateChannelManager::setCurrentChannel(UpdateChannel channel)
{
    // Reading the old channel before storing lets the notification and log report both. Setting
    // the same channel again returns without posting or logging.
    const UpdateChannel old = currentChannel();
    if (channel == old) return;
    defaults_.set(channelKey, std::string(rawValue(channel)));
    notifications_.post(channelChangedNotification, { { "oldChannel", old }, { "newChannel", channel } });
    log("Update channel changed: " + std::string(rawValue(old)) + " → " + std::string(rawValue(channel)));
}

std::string UpdateChannelManager::feedURL(std::string_view base) const
{
    // The path is appended to base as-is, with no separator added or removed.
    const std::string_view path
        = currentChannel() == UpdateChannel::beta ? "/api/updates/appcast-beta.xml" : "/api/updates/appcast.xml";
    return std::string(base) + std::string(path);
}

} // namespace tl
