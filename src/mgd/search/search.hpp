#pragma once
// Chat search: titles, user prompts and agent replies, case folded, one page of hits.

#include <cstdint>
#include <string_view>

#include "mg_proto/domain/chat_search.hpp"

namespace mgd::app {
class App;
}

namespace mgd::search {

// Chats most recently active first; within a chat the title hit, then the first match of each
// message in journal order. Throws std::invalid_argument for an empty query.
mg_proto::domain::ChatSearchPage search(app::App& app, std::string_view query, std::uint32_t offset,
                                        std::uint32_t limit);

} // namespace mgd::search
