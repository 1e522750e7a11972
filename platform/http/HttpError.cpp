/*
 * Maps each error kind to a fixed sentence for the user, with no detail of the request.
 */
#include "platform/http/HttpError.h"

namespace tl {

std::string HttpError::description() const
{
    switch (kind) {
    case Kind::cancelled:
        return "The request was cancelled.";
    case Kind::invalidURL:
        return "The address is not a valid web address.";
    case Kind::invalidHeader:
        return "A request header contains a line break or a null character.";
    case Kind::cannotConnect:
        return "Could not connect to the server.";
    case Kind::timedOut:
        return "The request timed out.";
    case Kind::tooLarge:
        return "The server's reply is too large.";
    case Kind::tooManyRedirects:
        return "The server redirected too many times.";
    case Kind::insecureRedirect:
        return "The server redirected a secure request to an address that is not secure.";
    case Kind::secureConnectionFailed:
        return "A secure connection to the server could not be made.";
    case Kind::connectionLost:
        return "The network connection was lost.";
    }
    // Reached only for a value outside the listed kinds, such as an integer cast to Kind, since
    // every listed kind returns inside the switch.
    return "The request failed.";
}

} // namespace tl
