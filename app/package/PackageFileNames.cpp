#include "app/package/PackageFileNames.h"

#include "platform/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace tl {
namespace {

// The longest file name Linux file systems take, in bytes.
constexpr std::size_t longestFileName = 255;

// The longest start of `text` that fits `bytes` bytes without cutting a character in two.
std::string_view prefixFitting(std::string_view text, std::size_t bytes)
{
    std::size_t kept = 0;
    while (kept < text.size()) {
        const std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(text.substr(kept)));
        if (kept + length > bytes) break;
        kept += length;
    }
    return text.substr(0, kept);
}

// `stem` + `tail` + `extension`, the stem shortened as far as the whole must to be one file name. An
// extension that leaves the stem no room is shortened with it.
std::string fittedName(std::string stem, std::string_view tail, std::string extension)
{
    if (tail.size() + extension.size() >= longestFileName) {
        stem += extension;
        extension.clear();
    }
    return std::string(prefixFitting(stem, longestFileName - tail.size() - extension.size())) + std::string(tail)
        + extension;
}

std::string fittedName(const std::string& name, std::string_view tail = {})
{
    const std::filesystem::path path(name);
    const std::string stem = path.stem().string();
    if (stem.empty()) return fittedName(name, tail, std::string());
    return fittedName(stem, tail, path.extension().string());
}

std::string withSuffix(const std::string& name, int number)
{
    return fittedName(name, "-" + std::to_string(number));
}

// The name as a caseless disk (FAT, exFAT, a case-folding folder) compares it: names equal here are
// one file there, so the package never gives two frames such names, wherever it is written or
// copied to. Each character is folded alone, by Unicode's simple folding, as the case tables of FAT,
// exFAT and NTFS do; bytes that are no UTF-8 stay as they are, equal only to themselves.
std::string caseless(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t next = 0; next < length;) {
        const std::int32_t start = next;
        UChar32 character = 0;
        U8_NEXT(bytes, next, length, character);
        if (character < 0) {
            folded.append(name.substr(start, next - start));
            continue;
        }
        char encoded[U8_MAX_LENGTH];
        std::int32_t written = 0;
        U8_APPEND_UNSAFE(encoded, written, u_foldCase(character, U_FOLD_CASE_DEFAULT));
        folded.append(encoded, written);
    }
    return folded;
}

// Names kept as a caseless disk compares them.
class TakenNames {
public:
    bool contains(std::string_view name) const { return names_.contains(caseless(name)); }
    void insert(std::string_view name) { names_.insert(caseless(name)); }

private:
    std::set<std::string> names_;
};

std::string uniqueName(const std::string& name, const TakenNames& taken)
{
    for (int number = 2;; ++number) {
        auto candidate = withSuffix(name, number);
        if (!taken.contains(candidate)) return candidate;
    }
}

// A plain name for a frame whose recorded name would leave "images".
std::string plainNameFor(const WallpaperImage& frame)
{
    auto name = validUtf8(std::filesystem::path(frame.fileName).filename().string());
    if (isPlainFileName(name)) return fittedName(name);
    const auto extension = std::filesystem::path(*frame.sourcePath).extension().string();
    return fittedName("image", {}, validUtf8(extension));
}

// Names of the files (not folders) in `folder`.
std::set<std::string> fileNamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (!entry->is_directory(ignored)) names.insert(entry->path().filename().string());
    }
    return names;
}

} // namespace

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::string packageFileName(const std::filesystem::path& source)
{
    return fittedName(validUtf8(source.filename().string()));
}

bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(first, second, error);
    return !error && same;
}

std::vector<std::string> planPackageFileNames(
    const std::vector<WallpaperImage>& frames, const std::filesystem::path& imagesFolder)
{
    // Files already in "images" keep their names too: a frame deleted from the timeline may come
    // back by undo, and its picture must still be there.
    TakenNames inFolder;
    for (const auto& name : fileNamesIn(imagesFolder))
        inFolder.insert(name);
    TakenNames taken = inFolder;
    for (const auto& frame : frames)
        taken.insert(frame.fileName);

    // By caseless name: the source that took it.
    std::map<std::string, std::filesystem::path> claimedBy;
    std::vector<std::string> names;
    names.reserve(frames.size());
    for (const auto& frame : frames) {
        // Frames without a file write no file, so their names stay as recorded.
        if (!frame.sourcePath) {
            names.push_back(frame.fileName);
            continue;
        }
        const std::filesystem::path source(*frame.sourcePath);
        std::string name = frame.fileName;
        if (!isPlainFileName(name) || name.size() > longestFileName) {
            name = plainNameFor(frame);
            if (taken.contains(name)) name = uniqueName(name, taken);
        }
        const auto claimed = claimedBy.find(caseless(name));
        const bool claimedByOther
            = claimed != claimedBy.end() && claimed->second != source && !isSameFile(claimed->second, source);
        const bool anotherFileThere
            = claimed == claimedBy.end() && inFolder.contains(name) && !isSameFile(imagesFolder / name, source);
        if (claimedByOther || anotherFileThere) name = uniqueName(name, taken);
        taken.insert(name);
        claimedBy.emplace(caseless(name), source);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace tl
