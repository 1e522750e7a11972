#pragma once

#include "generation/AINetworkLog.h"
#include "generation/GenerationFailure.h"
#include "generation/ProviderReply.h"
#include "platform/http/HttpTransport.h"

#include <stop_token>

namespace tl {

// Digs the image out of a chat completion of the product's proxy (read with its "url" data
// addresses and "b64_json" texts decoded in place), trying in turn the message's
// first image address (a base64 data address, else a web address to download), that image's
// "b64_json", a message content that is itself a web address, and the top-level "data" address.
// Bytes that are no picture fail as undecodable; a reply with no image at all whose message says
// something (its content or its refusal) is the model declining, in its own words. Image
// addresses reach the log only while network logging is on.
GenerationResult<std::string> extractProxyImage(ProviderReply& reply, const nlohmann::json& message,
    HttpTransport& transport, const AINetworkLog& networkLog, std::stop_token stop);

// The first choice's message when it is a non-empty object, else nothing.
const nlohmann::json* firstChoiceMessage(const nlohmann::json& reply);

} // namespace tl
