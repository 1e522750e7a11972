#pragma once

#include "platform/Result.h"
#include "platform/http/HttpError.h"
#include "platform/http/HttpMessage.h"

#include <string_view>

namespace tl {

// Whether the status is a redirect the transport follows (301, 302, 303, 307, 308).
bool isFollowedRedirect(long status);

// The request that follows `sent` to `target` (an absolute address) after a redirect with that
// status, as HTTP says: 303, and 301 or 302 after a POST, ask again with GET and no body; 307 and
// 308 repeat the method and the body. An https request never follows to an address that is not
// https, and only web addresses are followed. On another origin the request carries no header
// but those describing it and its body, so no credential reaches a host it was not meant for.
Result<HttpRequest, HttpError> redirectedRequest(const HttpRequest& sent, long status, std::string_view target);

} // namespace tl
