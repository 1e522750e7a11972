#include "app/ImportFolder.h"

#include "platform/Text.h"
#include "platform/Uuid.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tl {
namespace {

constexpr std::string_view folderPrefix = "TidelumineImport-";
constexpr std::string_view markerName = ".tidelumine-import";
// The marker's first line; the owner's process number follows, for whoever looks.
constexpr std::string_view markerText = "Tidelumine import folder\n";

fs::path temporaryFolder()
{
    const char* named = std::getenv("TMPDIR");
    return named && *named ? fs::path(named) : fs::path("/tmp");
}

bool locked(int descriptor, int operation)
{
    int result = 0;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

struct Descriptor {
    int value;
    ~Descriptor()
    {
        if (value >= 0) ::close(value);
    }
};

// Whether `folder` is one this program made and its owner has ended: its marker is ours, and the
// owner's lock on it is gone.
bool isAbandoned(const fs::path& folder)
{
    struct stat status { };
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
    const Descriptor marker { ::open((folder / markerName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) };
    if (marker.value < 0 || ::fstat(marker.value, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // The owner writes the text only once it holds the lock, so a marker read whole was held.
    std::string text(markerText.size(), '\0');
    if (::read(marker.value, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || text != markerText)
        return false;
    return locked(marker.value, LOCK_EX | LOCK_NB);
}

ImportFolderError unusable(const fs::path& folder, int error)
{
    return { "The temporary folder “" + escapedForDisplay(folder.string())
        + "” cannot hold the images: " + std::error_code(error, std::generic_category()).message() };
}

} // namespace

Result<std::unique_ptr<ImportFolder>, ImportFolderError> ImportFolder::make()
{
    const fs::path temporary = temporaryFolder();
    fs::path folder;
    // A name taken already is tried again: a forked copy of this process draws the same numbers.
    for (int attempt = 0;; ++attempt) {
        folder = temporary / (std::string(folderPrefix) + Uuid::random().text());
        if (::mkdir(folder.c_str(), 0700) == 0) break;
        if (errno != EEXIST || attempt == 8) return unusable(temporary, errno);
    }
    const int marker = ::open((folder / markerName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    // Made first, so that the folder goes again whatever fails next.
    std::unique_ptr<ImportFolder> made(new ImportFolder(folder, marker));
    if (marker < 0) return unusable(temporary, openError);
    const std::string text = std::string(markerText) + std::to_string(::getpid()) + '\n';
    if (!locked(marker, LOCK_EX)) return unusable(temporary, errno);
    errno = 0;
    if (::write(marker, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return unusable(temporary, errno ? errno : ENOSPC);
    return made;
}

ImportFolder::ImportFolder(fs::path path, int marker)
    : path_(std::move(path))
    , marker_(marker)
{
}

ImportFolder::~ImportFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (marker_ >= 0) ::close(marker_);
}

void removeAbandonedImportFolders()
{
    std::error_code error;
    for (fs::directory_iterator entry(temporaryFolder(), error), end; !error && entry != end; entry.increment(error)) {
        if (!entry->path().filename().string().starts_with(folderPrefix) || !isAbandoned(entry->path())) continue;
        std::error_code ignored;
        fs::remove_all(entry->path(), ignored);
    }
}

} // namespace tl
