/*
 * Backs the Defaults interface with a QSettings INI file, checked once on construction through
 * readOwnFile. When that check refuses the file, settings_ stays null: value, set and remove fall
 * through to the in-memory refused_ store for the rest of the run, and synchronize does nothing.
 * Otherwise each read and write converts between Value and QVariant under mutex_.
 */
#include "platform/qt/QSettingsDefaults.h"

#include "platform/Log.h"
#include "platform/Overloaded.h"
#include "platform/OwnFile.h"
#include "platform/qt/QtText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <filesystem>

namespace tl {
namespace {

// Far beyond what this program's settings take.
constexpr std::size_t largestSettingsFile = 4 * 1024 * 1024;

// The user's own file, as QSettings names it on this system; without its fallbacks, which are read
// from folders the program does not look into.
QString userSettingsFile()
{
    // With organisation "Org" and application "App" this is <config folder>/Org/App.conf.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral(".conf");
}

// The settings at `fileName`, unless something else than a settings file lies there.
std::unique_ptr<QSettings> settingsAt(const QString& fileName)
{
    const std::filesystem::path file = fileName.toStdString();
    const auto checked = readOwnFile(file, largestSettingsFile);
    // A missing file is no refusal: it only means nothing has been saved yet, and QSettings starts
    // empty.
    if (!checked && checked.error().kind != OwnFileError::Kind::missing) {
        log("The settings start from their defaults and are not kept: " + checked.error().text);
        return nullptr;
    }
    return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

} // namespace

QSettingsDefaults::QSettingsDefaults()
    : QSettingsDefaults(userSettingsFile())
{
}

QSettingsDefaults::QSettingsDefaults(const QString& fileName)
    : settings_(settingsAt(fileName))
{
}

std::optional<Defaults::Value> QSettingsDefaults::value(std::string_view key) const
{
    // Refused settings answer from memory, without taking mutex_.
    if (!settings_) return refused_.value(key);
    std::lock_guard lock(mutex_);
    const QVariant stored = settings_->value(toQString(key));
    // An invalid variant means the key was never stored.
    if (!stored.isValid()) return std::nullopt;
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return Value { stored.toBool() };
    // Both integer widths come back as one int64, so an int 5 reads as std::int64_t 5.
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Value { static_cast<std::int64_t>(stored.toLongLong()) };
    case QMetaType::Double:
        return Value { stored.toDouble() };
    case QMetaType::QByteArray: {
        const QByteArray bytes = stored.toByteArray();
        // The size is passed so bytes after an embedded null are kept.
        return Value { DefaultsData { std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())) } };
    }
    // Every other type, strings included, is read through its text form.
    default:
        return Value { stored.toString().toStdString() };
    }
}

void QSettingsDefaults::set(std::string_view key, Value value)
{
    if (!settings_) return refused_.set(key, std::move(value));
    // Conversion happens before the lock, so only setValue holds it.
    const QVariant stored
        = std::visit(Overloaded {
                         [](bool flag) { return QVariant(flag); },
                         [](std::int64_t number) { return QVariant(static_cast<qlonglong>(number)); },
                         [](double number) { return QVariant(number); },
                         [](const std::string& text) { return QVariant(QString::fromStdString(text)); },
                         [](const DefaultsData& data) {
                             return QVariant(QByteArray(data.bytes.data(), static_cast<qsizetype>(data.bytes.size())));
                         },
                     },
            value);
    std::lock_guard lock(mutex_);
    settings_->setValue(toQString(key), stored);
}

void QSettingsDefaults::remove(std::string_view key)
{
    if (!settings_) return refused_.remove(key);
    std::lock_guard lock(mutex_);
    settings_->remove(toQString(key));
}

void QSettingsDefaults::synchronize()
{
    // In-memory settings have nothing to write.
    if (!settings_) return;
    std::lock_guard lock(mutex_);
    // sync writes pending changes to the file and reads in changes made by others.
    settings_->sync();
}

} // namespace tl
