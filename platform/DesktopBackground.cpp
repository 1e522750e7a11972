#include "platform/DesktopBackground.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tl {

namespace {

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A JavaScript string literal holding `text`: every character that may not stand in one as it is
// (quotes, backslashes, control characters, the line and paragraph separators) is escaped.
std::string scriptString(std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    std::string literal = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string_view rest = text.substr(i);
        // These are the UTF-8 forms of the line and paragraph separators. Each is replaced whole,
        // and i skips its other two bytes.
        if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
            literal += rest[2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else if (c == '"' || c == '\\' || c == '\'') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            literal += "\\u00";
            literal += hex[c >> 4];
            literal += hex[c & 0xf];
        } else {
            // Other bytes, including the parts of multibyte UTF-8 characters, are copied
            // unchanged.
            literal += static_cast<char>(c);
        }
    }
    return literal + "\"";
}

} // namespace

RunningDesktop runningDesktop(const Environment& environment)
{
    RunningDesktop desktop;
    desktop.name = environment.variable("XDG_CURRENT_DESKTOP").value_or("");
    // A colon-separated list, most specific first ("ubuntu:GNOME").
    std::string_view rest = desktop.name;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        // Tokens are lowercased so "KDE" or "GNOME" match.
        const std::string token = lowercase(std::string(rest.substr(0, colon)));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (token == "kde") desktop.family = DesktopFamily::plasma;
        if (token == "gnome" || token == "gnome-classic" || token == "gnome-flashback" || token == "unity"
            || token == "budgie" || token == "pantheon")
            desktop.family = DesktopFamily::gnome;
        // The first recognised token wins. For "ubuntu:GNOME", "ubuntu" matches nothing and
        // "gnome" gives the gnome family; an empty or unknown value leaves other.
        if (desktop.family != DesktopFamily::other) break;
    }
    return desktop;
}

std::optional<std::filesystem::path> fileOfUri(std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (!uri.starts_with(scheme)) return std::nullopt;
    uri.remove_prefix(scheme.size());
    // A host may stand before the path ("file://localhost/..."); only this computer's is a file here.
    const auto slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // A "%" not followed by two hex digits makes the whole URI refused, not partly decoded.
        if (i + 2 >= uri.size() || !std::isxdigit(static_cast<unsigned char>(uri[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(uri[i + 2])))
            return std::nullopt;
        path += static_cast<char>(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return std::filesystem::path(path);
}

std::string plasmaWallpaperScript(std::string_view packageUri)
{
    // The script switches every desktop to the image plugin and writes the URI as its Image key.
    // scriptString keeps quotes in the URI from ending the literal.
    return "var all = desktops();\n"
           "for (var i = 0; i < all.length; i++) {\n"
           "    var d = all[i];\n"
           "    d.wallpaperPlugin = \"org.kde.image\";\n"
           "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
           "    d.writeConfig(\"Image\", "
        + scriptString(packageUri)
        + ");\n"
          "}\n";
}

std::string fileUriOf(const std::filesystem::path& file)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char byte : file.string()) {
        // OR-ing 0x20 folds ASCII capitals onto lowercase for the letter test only; the byte is
        // copied unchanged.
        const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
        const bool digit = byte >= '0' && byte <= '9';
        if (letter || digit || std::string_view("/-._~").find(static_cast<char>(byte)) != std::string_view::npos) {
            uri += static_cast<char>(byte);
            continue;
        }
        // Example: a space, 0x20, becomes "%20". Each byte of a multibyte UTF-8 name is escaped on
        // its own, and fileOfUri decodes the result back into a path.
        uri += '%';
        uri += digits[byte >> 4];
        uri += digits[byte & 0xF];
    }
    return uri;
}

} // namespace tl
