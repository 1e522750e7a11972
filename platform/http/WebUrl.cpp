/*
 * Parses an address with libcurl's URL API to find its origin; isWebURL is just whether that
 * succeeds.
 */
#include "platform/http/WebUrl.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace tl {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, CurlStringDeleter> owned(text);
    // Copied out so the libcurl buffer is released through curl_free.
    return std::string(owned.get());
}

std::string lowercased(std::string text)
{
    // ASCII-only lowering, untouched by the locale.
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

} // namespace

std::optional<WebOrigin> webOrigin(std::string_view text)
{
    const std::string copy(text);
    // The length 5 keeps the null character in the set; c_str() would end at it and libcurl would
    // parse only the text before it.
    if (copy.find_first_of(std::string_view("\0\r\n\t ", 5)) != std::string::npos) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty() || !port) return std::nullopt;
    if (*scheme != "http" && *scheme != "https") return std::nullopt;
    return WebOrigin { std::move(*scheme), lowercased(std::move(*host)), std::move(*port) };
}

bool isWebURL(std::string_view text)
{
    return webOrigin(text).has_value();
}

} // namespace tl
