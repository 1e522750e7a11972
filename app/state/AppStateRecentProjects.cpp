/*
 * Keeps the recent-projects list and the generation identifiers in the defaults. Adding a project
 * merges into whatever list is stored at that moment, trims it and writes it straight back.
 * Loading decodes the stored bytes or falls back to an empty list. The client id is made once and
 * kept, and the three generation identifiers are copied between their observables and their keys,
 * where an absent value removes its key.
 */
#include "app/state/AppState.h"

#include "model/RecentProjectCoding.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <algorithm>
#include <sstream>

namespace tl {
namespace {

constexpr std::size_t kMaximumRecentProjects = 10;

// Renders the display names as a bracketed, comma-separated, quoted list for the log: two projects
// A and B give ["A", "B"], and an empty list gives [].
std::string displayNameList(const std::vector<RecentProject>& projects)
{
    std::ostringstream list;
    list << '[';
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (i > 0) list << ", ";
        list << '"' << projects[i].displayName << '"';
    }
    list << ']';
    return list.str();
}

// The stored list; none when nothing readable is stored.
std::optional<std::vector<RecentProject>> storedRecentProjects(const Defaults& defaults)
{
    const auto stored = defaults.data(AppState::recentProjectsKey);
    if (!stored) return std::nullopt;
    // A missing key and undecodable bytes both give none, so the caller cannot tell them apart and
    // falls back to the list it has in memory.
    auto decoded = decodeRecentProjects(stored->bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

} // namespace

void AppState::addRecentProject(const std::filesystem::path& url)
{
    const auto location = normalizedPath(url);
    // The list is stored as text, so a name in another encoding is kept in displayable form.
    const std::string path = validUtf8(location.string());
    // A path that is empty after conversion is logged and ignored, so no nameless entry is ever
    // stored.
    if (path.empty()) {
        log("addRecentProject: empty path");
        return;
    }
    log("Adding recent project: " + path);

    // The display name falls back from the stem to the file name to the whole path. A path ending
    // in a separator has an empty file name, so it shows as the whole path.
    std::string displayName = validUtf8(location.stem().string());
    if (displayName.empty()) displayName = validUtf8(location.filename().string());
    if (displayName.empty()) displayName = path;

    // Another instance may have stored its own additions since this one read the list: the
    // addition goes into the stored list, so neither instance erases the other's entries.
    defaults_.synchronize();
    // The stored list wins over the one in memory; the in-memory list is used only when nothing
    // readable is stored.
    auto projects = storedRecentProjects(defaults_).value_or(recentProjects.get());
    // Any entry with the same path is removed before inserting at the front, so a reopened project
    // moves to the top instead of being listed twice. The match is on the exact normalized text.
    std::erase_if(projects, [&](const RecentProject& project) { return project.path == path; });
    projects.insert(projects.begin(), RecentProject { path, std::move(displayName), Date::now() });
    // Ten stored entries plus the new one make eleven, which is cut back to ten by dropping the
    // last, oldest entry.
    if (projects.size() > kMaximumRecentProjects) projects.resize(kMaximumRecentProjects);
    recentProjects = std::move(projects);
    log("Recent projects count: " + std::to_string(recentProjects.get().size()));
    log("Recent projects: " + displayNameList(recentProjects.get()));
    // Saved at once, so the merge just done reaches the defaults before another instance reads
    // them.
    saveRecentProjects();
}

void AppState::saveRecentProjects()
{
    const auto encoded = encodeRecentProjects(recentProjects.get());
    // An encoding failure is only logged, and the stored list then differs from the one in memory
    // until a later save succeeds.
    if (!encoded) {
        log("Failed to save recent projects: " + encoded.error().message);
        return;
    }
    defaults_.set(recentProjectsKey, DefaultsData { encoded.value() });
    // Written through at once, so an instance started meanwhile merges into it.
    defaults_.synchronize();
    log("Saved " + std::to_string(recentProjects.get().size()) + " recent projects to the settings");
}

void AppState::loadRecentProjects()
{
    const auto stored = defaults_.data(recentProjectsKey);
    // Unlike addRecentProject, a load does not synchronize first, and any failure empties the
    // in-memory list instead of keeping it.
    if (!stored) {
        log("No recent projects in the settings");
        recentProjects.set({});
        return;
    }
    auto decoded = decodeRecentProjects(stored->bytes);
    if (!decoded) {
        log("Failed to load recent projects: " + decoded.error().message);
        recentProjects.set({});
        return;
    }
    recentProjects = std::move(decoded).value();
    log("Loaded " + std::to_string(recentProjects.get().size()) + " recent projects");
    log("Projects: " + displayNameList(recentProjects.get()));
}

void AppState::loadGenerationState()
{
    const auto storedClientId = defaults_.string(clientIdKey);
    // An empty stored id counts as missing: a random UUID's text replaces it and is written to the
    // defaults at once.
    if (storedClientId && !storedClientId->empty()) {
        clientId = *storedClientId;
    } else {
        clientId = Uuid::random().text();
        defaults_.set(clientIdKey, clientId.get());
    }

    // All three are read before any observable is assigned. If an assignment stores the
    // identifiers back, the keys not yet read still hold their stored values. Each is read on its
    // own, so any of them may be present without the others.
    auto jobId = defaults_.string(currentGenerationJobIdKey);
    auto idempotencyKey = defaults_.string(currentGenerationIdempotencyKeyKey);
    auto lastEventId = defaults_.string(currentGenerationLastEventIdKey);
    currentGenerationJobId = std::move(jobId);
    currentGenerationIdempotencyKey = std::move(idempotencyKey);
    currentGenerationLastEventId = std::move(lastEventId);
}

void AppState::saveGenerationState()
{
    // A present value is written and an absent one removes its key, so clearing an identifier in
    // memory also clears it from storage.
    const auto store = [this](std::string_view key, const std::optional<std::string>& value) {
        if (value) {
            defaults_.set(key, *value);
        } else {
            defaults_.remove(key);
        }
    };
    store(currentGenerationJobIdKey, currentGenerationJobId.get());
    store(currentGenerationIdempotencyKeyKey, currentGenerationIdempotencyKey.get());
    store(currentGenerationLastEventIdKey, currentGenerationLastEventId.get());
}

} // namespace tl
