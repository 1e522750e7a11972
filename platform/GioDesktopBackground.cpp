/*
 * Sets and reads the desktop wallpaper through GLib: GNOME's background keys via GSettings, and
 * Plasma's wallpaper via a script sent to the Plasma shell on the session D-Bus. Paths become file
 * URIs first. Setting GNOME pictures goes through the same path as restoring a saved set, which
 * writes the light, dark and option keys, syncs, and reads the light key back. Each GSettings
 * object is made only after the schema lookup succeeds. Every GLib object is held by a unique_ptr
 * with its matching release call, so early returns free it.
 */
#include "platform/DesktopBackground.h"

#include <gio/gio.h>

namespace tl {

namespace {

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";

// Deleters pairing each GLib type with its own release function, so every early return below frees
// what it received.
template <class T> struct GObjectRelease {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T> using GObjectHandle = std::unique_ptr<T, GObjectRelease<T>>;
struct GErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFreeRelease {
    void operator()(gchar* text) const { g_free(text); }
};
struct SchemaRelease {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct VariantRelease {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

Result<std::string, DesktopSettingError> fileUri(const std::filesystem::path& file)
{
    GError* raw = nullptr;
    // g_filename_to_uri rejects a relative path or one it cannot convert; the GError is taken into
    // a handle only so it is freed, since the message returned is built here.
    std::unique_ptr<gchar, GFreeRelease> uri(g_filename_to_uri(file.c_str(), nullptr, &raw));
    std::unique_ptr<GError, GErrorRelease> error(raw);
    if (!uri) return DesktopSettingError { "\"" + file.string() + "\" cannot be named as a file URI." };
    return std::string(uri.get());
}

using SchemaHandle = std::unique_ptr<GSettingsSchema, SchemaRelease>;

// Asked first: g_settings_new() aborts the process on a schema that is not installed.
Result<SchemaHandle, DesktopSettingError> backgroundSchema()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    SchemaHandle schema(source ? g_settings_schema_source_lookup(source, kBackgroundSchema, TRUE) : nullptr);
    if (!schema) return DesktopSettingError { "GNOME's background settings are not installed on this computer." };
    return schema;
}

std::string settingString(GSettings* settings, const char* key)
{
    const std::unique_ptr<gchar, GFreeRelease> value(g_settings_get_string(settings, key));
    // A null result becomes an empty string instead of being used to construct std::string.
    return value ? value.get() : "";
}

class GioDesktopBackground final : public DesktopBackground {
public:
    Result<void, DesktopSettingError> setGnomePictures(
        const std::filesystem::path& picture, const std::filesystem::path& darkPicture) override
    {
        const auto uri = fileUri(picture);
        if (!uri) return uri.error();
        const auto darkUri = fileUri(darkPicture);
        if (!darkUri) return darkUri.error();
        return restoreGnomePictures({ uri.value(), darkUri.value(), "zoom" });
    }

    Result<GnomePictures, DesktopSettingError> gnomePictures() override
    {
        const auto schema = backgroundSchema();
        if (!schema) return schema.error();
        GObjectHandle<GSettings> settings(g_settings_new(kBackgroundSchema));
        GnomePictures pictures { settingString(settings.get(), "picture-uri"), "",
            settingString(settings.get(), "picture-options") };
        // Without a dark key the light URI is copied, so restoring these values later writes the
        // same picture to both keys where a dark key exists.
        pictures.darkUri = g_settings_schema_has_key(schema.value().get(), "picture-uri-dark")
            ? settingString(settings.get(), "picture-uri-dark")
            : pictures.uri;
        return pictures;
    }

    Result<void, DesktopSettingError> restoreGnomePictures(const GnomePictures& pictures) override
    {
        const auto schema = backgroundSchema();
        if (!schema) return schema.error();
        GObjectHandle<GSettings> settings(g_settings_new(kBackgroundSchema));
        bool stored = g_settings_set_string(settings.get(), "picture-uri", pictures.uri.c_str());
        // GNOME before 42 has no dark key; it shows the light picture then.
        if (g_settings_schema_has_key(schema.value().get(), "picture-uri-dark"))
            stored = g_settings_set_string(settings.get(), "picture-uri-dark", pictures.darkUri.c_str()) && stored;
        // Each set call runs before `&& stored`, so one failed key does not stop the rest from
        // being tried; empty options leave the current option unchanged.
        if (!pictures.options.empty())
            stored = g_settings_set_string(settings.get(), "picture-options", pictures.options.c_str()) && stored;
        // Blocks until pending writes are handed to the backend, so the read-back below sees what
        // was stored.
        g_settings_sync();
        if (!stored)
            return DesktopSettingError { "The desktop's background settings are locked and could not be changed." };
        // A store that fails to commit (dconf without its service, a full disk) still accepts the
        // writes above; only reading back after the sync shows whether they took.
        GObjectHandle<GSettings> check(g_settings_new(kBackgroundSchema));
        // The light URI alone stands for the whole write in this check.
        const std::string kept = settingString(check.get(), "picture-uri");
        if (pictures.uri != kept)
            return DesktopSettingError {
                "The desktop's settings store did not keep the new background: it still names \"" + kept + "\"."
            };
        return {};
    }

    Result<void, DesktopSettingError> setPlasmaPackage(const std::filesystem::path& package) override
    {
        GError* raw = nullptr;
        GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
        // A missing bus is reported through `failure`, which also frees the GError.
        if (!bus) return failure(raw);
        const auto uri = fileUri(package);
        if (!uri) return uri.error();
        const std::string script = plasmaWallpaperScript(uri.value());
        // Plasma evaluates the script built for the package's URI; the call waits up to 10000 ms,
        // and any reply counts as success without its contents being read.
        std::unique_ptr<GVariant, VariantRelease> reply(g_dbus_connection_call_sync(bus.get(), "org.kde.plasmashell",
            "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", g_variant_new("(s)", script.c_str()), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &raw));
        if (!reply) return failure(raw);
        return {};
    }

private:
    static DesktopSettingError failure(GError* raw)
    {
        std::unique_ptr<GError, GErrorRelease> error(raw);
        // Takes ownership of `raw`; a null error, having no message, is reported as no answer.
        return { std::string("Plasma did not take the wallpaper: ") + (error ? error->message : "no answer") + "." };
    }
};

} // namespace

std::unique_ptr<DesktopBackground> makeGioDesktopBackground()
{
    return std::make_unique<GioDesktopBackground>();
}

} // namespace tl
