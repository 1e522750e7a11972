/*
 * Header lookup and replacement by case-insensitive name over a plain vector of headers.
 */
#include "platform/http/HttpMessage.h"

#include <algorithm>
#include <cctype>

namespace tl {

bool sameHeaderName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // Cast to unsigned char because std::tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name)
{
    const auto found
        = std::ranges::find_if(headers, [&](const HttpHeader& header) { return sameHeaderName(header.name, name); });
    if (found == headers.end()) return std::nullopt;
    return found->value;
}

void HttpRequest::setHeader(std::string_view name, std::string value)
{
    std::erase_if(headers, [&](const HttpHeader& header) { return sameHeaderName(header.name, name); });
    // Appended after the erase, so the header moves to the end: setting Accept in {Accept, Host}
    // gives {Host, Accept}.
    headers.push_back({ std::string(name), std::move(value) });
}

} // namespace tl
