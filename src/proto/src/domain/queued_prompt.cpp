/*
 * Takes a queued prompt out of a list by id, or returns nothing and leaves the list alone.
 */
#include "mg_proto/domain/queued_prompt.hpp"

#include <algorithm>

namespace mg_proto::domain {

std::optional<QueuedPrompt> take_queued(std::vector<QueuedPrompt>& list, std::string_view id) {
    // The id may point into the list itself.
    const std::string wanted(id);
    auto first = std::find_if(list.begin(), list.end(), [&](const QueuedPrompt& p) { return p.id == wanted; });
    if (first == list.end()) return std::nullopt;
    // Copied before the erase, which removes every entry with this id and invalidates the
    // iterator.
    QueuedPrompt taken = *first;
    std::erase_if(list, [&](const QueuedPrompt& p) { return p.id == wanted; });
    return taken;
}

} // namespace mg_proto::domain
