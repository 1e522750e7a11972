/*
 * Makes and recognises the program's own hidden names: the fixed prefix, a fresh random UUID's
 * text, then a suffix. Recognising one checks the prefix, a parseable UUID and, for an exact
 * match, the total length.
 */
#include "platform/HiddenNames.h"

#include "platform/Uuid.h"

namespace tl {

std::string newHiddenName(std::string_view suffix)
{
    return std::string(hidden_names::prefix) + Uuid::random().text() + std::string(suffix);
}

bool startsAsHiddenName(std::string_view name)
{
    return name.starts_with(hidden_names::prefix)
        && Uuid::parse(name.substr(hidden_names::prefix.size(), Uuid::textLength)).has_value();
}

bool isHiddenName(std::string_view name, std::string_view suffix)
{
    return name.size() == hidden_names::prefix.size() + Uuid::textLength + suffix.size() && name.ends_with(suffix)
        && startsAsHiddenName(name);
}

} // namespace tl
