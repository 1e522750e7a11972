#pragma once

#include "platform/Defaults.h"

#include <QSettings>

#include <memory>
#include <mutex>
#include <optional>

namespace tl {

// The user's settings file, under the organisation and application names of the running app. A
// file anyone may have put in its place (a pipe, a link, a folder, one larger than settings ever
// grow) is not read: the settings start from their defaults, kept for this run only, and the log
// says why.
class QSettingsDefaults final : public Defaults {
public:
    QSettingsDefaults();
    // For a settings file at a chosen location.
    explicit QSettingsDefaults(const QString& fileName);

    std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;
    void synchronize() override;

    // Whether the file was refused and the settings live in memory.
    bool startedFromDefaults() const { return !settings_; }

private:
    // One QSettings object is not safe across threads; every access holds this.
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
    InMemoryDefaults refused_;
};

} // namespace tl
