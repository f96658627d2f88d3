#pragma once
// The user's inbox: short messages that agents' chats send, stored in table "inbox", announced
// with "inboxMessageChanged" / "inboxMessageRemoved", and pushed to the phones.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/inbox/message.hpp"

namespace mgd::app {
class App;
}

namespace mgd::inbox {

using mg_proto::inbox::InboxMessage;

// Stores and announces the message, then pushes it; a failed push is logged, never returned, so
// that a retry cannot store the message twice.
// The most a message's body or title holds: a list of messages must still fit in one reply.
inline constexpr std::size_t max_text_bytes = 1 << 20;

InboxMessage send(app::App& app, std::string_view chat_id, const std::optional<std::string>& title,
                  const std::string& body);
// Newest first; equal times keep the store's order.
std::vector<InboxMessage> list(app::App& app);
// The most the messages of the listing a client loads take as JSON: half of what one reply may
// hold, so that the largest message (its texts at the cap, every byte escaped) fits beside others.
inline constexpr std::size_t max_listed_bytes = 32ull << 20;
// As list, up to the first message past `budget` bytes of stored JSON: an inbox of any size is
// listed, with the oldest messages left out and never a newer one.
std::vector<InboxMessage> listed(app::App& app, std::size_t budget = max_listed_bytes);
void set_read(app::App& app, std::string_view message_id, bool read);
void mark_all_read(app::App& app);
void remove(app::App& app, std::string_view message_id);
// Removes the read messages for which `holds` is true; unread ones always stay.
void forget_where(app::App& app, const std::function<bool(const InboxMessage&)>& holds);

// The push body of a message without a title: its first line that is not blank, trimmed.
std::string first_line(std::string_view body);

} // namespace mgd::inbox
