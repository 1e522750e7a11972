/*
 * Writes and reads the JSON record that a GNOME install keeps as a hidden file in its folder.
 * installRecordJson writes the record; readInstallRecord reads it back with a size cap, parses it,
 * and checks that it names only files in its own folder or in the listings folder. A missing
 * field, a wrong type, a bad day, a parse error or a path in the wrong place all give the same
 * "unreadable" error.
 */
#include "desktop/InstallRecord.h"

#include "desktop/SmallFile.h"
#include "platform/HiddenNames.h"

#include <nlohmann/json.hpp>

namespace tl::desktop {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// 4 << 20 is 4,194,304 bytes, the largest record that is read.
constexpr std::size_t kLargestRecord = 4 << 20;

DesktopError unreadable(const fs::path& folder)
{
    return { DesktopError::Kind::fileSystem,
        "The wallpaper in \"" + folder.string() + "\" has no record of its own that this program can read." };
}

// The file must be absolute and already in normal form, so "/f/a/../b.png" fails. Its parent must
// equal `folder` exactly, so `folder` must be given in normal absolute form as well.
bool directlyInside(const fs::path& file, const fs::path& folder)
{
    return file.is_absolute() && file.lexically_normal() == file && file.parent_path() == folder
        && file.filename() != ".." && file.filename() != ".";
}

// at() throws on a missing key, and get<>() throws on a wrong type. readInstallRecord catches
// both. "preview" may be absent, in which case it is false. "previous" may be absent, but when
// present it must hold all three keys.
InstallRecord recordFrom(const json& document)
{
    InstallRecord record;
    record.name = document.at("name").get<std::string>();
    record.source = document.at("source").get<std::string>();
    record.place
        = { document.at("place").at("latitude").get<double>(), document.at("place").at("longitude").get<double>() };
    for (const json& frame : document.at("frames"))
        record.schedule.frames.push_back({ frame.at("image").get<std::size_t>(),
            { frame.at("altitude").get<double>(), frame.at("azimuth").get<double>() } });
    for (const json& image : document.at("images"))
        record.images[image.at("image").get<std::size_t>()] = image.at("file").get<std::string>();
    record.slideshow = document.at("slideshow").get<std::string>();
    record.listing = document.at("listing").get<std::string>();
    const auto day = parseDay(document.at("refreshed").get<std::string>());
    // A day that does not parse throws, like any other bad field.
    if (!day) throw std::invalid_argument("refreshed");
    record.refreshed = *day;
    record.preview = document.value("preview", false);
    if (document.contains("previous")) {
        const json& previous = document.at("previous");
        record.previous = GnomePictures { previous.at("uri").get<std::string>(),
            previous.at("darkUri").get<std::string>(), previous.at("options").get<std::string>() };
    }
    return record;
}

// The slideshow may be empty, as for a light/dark pair. The listing may sit in the folder or in
// the listings folder. Every image file must be in the folder, and every frame's image index must
// have a file.
bool namesOnlyItsOwnFiles(const InstallRecord& record, const fs::path& folder, const fs::path& listings)
{
    if (!directlyInside(record.slideshow, folder) && !record.slideshow.empty()) return false;
    if (!directlyInside(record.listing, folder) && !directlyInside(record.listing, listings)) return false;
    for (const auto& [index, file] : record.images)
        if (!directlyInside(file, folder)) return false;
    for (const SolarFrame& frame : record.schedule.frames)
        if (!record.images.contains(frame.imageIndex)) return false;
    return true;
}

} // namespace

fs::path installRecordFile(const fs::path& folder)
{
    return folder / hidden_names::installRecord;
}

std::string installRecordJson(const InstallRecord& record)
{
    json document { { "name", record.name }, { "source", record.source.string() },
        { "place", { { "latitude", record.place.latitude }, { "longitude", record.place.longitude } } },
        { "slideshow", record.slideshow.string() }, { "listing", record.listing.string() },
        { "refreshed", dayText(record.refreshed) }, { "frames", json::array() }, { "images", json::array() } };
    for (const SolarFrame& frame : record.schedule.frames)
        document["frames"].push_back({ { "image", frame.imageIndex }, { "altitude", frame.sun.altitudeDegrees },
            { "azimuth", frame.sun.azimuthDegrees } });
    for (const auto& [index, file] : record.images)
        document["images"].push_back({ { "image", index }, { "file", file.string() } });
    // "preview" is written only when true, matching the reader's default of false. "previous" is
    // written only when there is one.
    if (record.preview) document["preview"] = true;
    if (record.previous)
        document["previous"] = { { "uri", record.previous->uri }, { "darkUri", record.previous->darkUri },
            { "options", record.previous->options } };
    // Names are kept as they are; bytes that are not UTF-8 become U+FFFD rather than failing the write.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Result<InstallRecord, DesktopError> readInstallRecord(const fs::path& folder, const fs::path& listings)
{
    const auto text = readSmallFile(installRecordFile(folder), kLargestRecord);
    // A read error and a missing file both count as unreadable.
    if (!text || !text.value()) return unreadable(folder);
    try {
        InstallRecord record = recordFrom(json::parse(*text.value()));
        if (!namesOnlyItsOwnFiles(record, folder, listings)) return unreadable(folder);
        return record;
    } catch (const std::exception&) {
        return unreadable(folder);
    }
}

} // namespace tl::desktop
