#include "mgd/inbox/inbox.hpp"

#include <algorithm>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/event.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/events.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/projects/names.hpp"
#include "mgd/push/push.hpp"

namespace mgd::inbox {

namespace dom = mg_proto::domain;
using store::Table;

std::string first_line(std::string_view body) {
    while (!body.empty()) {
        auto nl = body.find('\n');
        auto line = projects::trim_space(body.substr(0, nl));
        if (!line.empty())
            return line;
        if (nl == std::string_view::npos)
            break;
        body.remove_prefix(nl + 1);
    }
    return {};
}

InboxMessage send(app::App& app, std::string_view chat_id, const std::optional<std::string>& title,
                  const std::string& body) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (chat.friend_)
        throw std::runtime_error("a friend's chat cannot message the inbox");
    if (projects::trim_space(body).empty())
        throw std::runtime_error("an inbox message needs a text");
    for (const auto& [what, text] : {std::pair<const char*, std::string_view>{"text", body},
                                     {"title", title ? std::string_view(*title) : std::string_view()}})
        if (text.size() > max_text_bytes)
            throw std::runtime_error(std::string("an inbox message's ") + what + " is at most " +
                                     std::to_string(max_text_bytes) + " bytes, not " + std::to_string(text.size()));
    std::string sender = chat.title;
    if (chat.scheduleId)
        sender = app.store.require<mg_proto::schedule::Schedule>(Table::Schedules, *chat.scheduleId).settings.name;
    InboxMessage m;
    m.id = store::new_id();
    m.sessionId = chat.id;
    m.body = body;
    m.scheduleId = chat.scheduleId;
    if (title) {
        auto trimmed = projects::trim_space(*title);
        if (!trimmed.empty())
            m.title = std::move(trimmed);
    }
    m.createdAt = store::now();
    app.store.put(Table::Inbox, m.id, m);
    app.emit(core::events::make("inboxMessageChanged", m));
    try {
        push::notify_some(app, push::Message{sender, m.title ? *m.title : first_line(m.body), chat.workspaceId, chat.id},
                          false);
    } catch (const std::exception& e) {
        logging::get("mgd::inbox")->warn("pushing an inbox message failed message={} error={}", m.id, e.what());
    }
    return m;
}

namespace {

struct Stored {
    InboxMessage message;
    std::size_t bytes = 0; // of its document
};

// Every message with the size of its document, newest first.
std::vector<Stored> stored_newest_first(app::App& app) {
    std::vector<Stored> out;
    for (auto& [id, doc] : app.store.all_texts(Table::Inbox))
        out.push_back(Stored{mg_proto::json::from_text<InboxMessage>(doc), doc.size()});
    std::stable_sort(out.begin(), out.end(),
                     [](const Stored& a, const Stored& b) { return a.message.createdAt > b.message.createdAt; });
    return out;
}

} // namespace

std::vector<InboxMessage> list(app::App& app) { return listed(app, static_cast<std::size_t>(-1)); }

std::vector<InboxMessage> listed(app::App& app, std::size_t budget) {
    std::vector<InboxMessage> out;
    std::size_t total = 0;
    for (auto& s : stored_newest_first(app)) {
        // A comma between records.
        if (s.bytes + 1 > budget - total) break;
        total += s.bytes + 1;
        out.push_back(std::move(s.message));
    }
    return out;
}

void set_read(app::App& app, std::string_view message_id, bool read) {
    auto m = app.store.update<InboxMessage>(Table::Inbox, message_id, [&](InboxMessage& x) { x.read = read; });
    app.emit(core::events::make("inboxMessageChanged", m));
}

void mark_all_read(app::App& app) {
    for (const auto& m : list(app))
        if (!m.read)
            set_read(app, m.id, true);
}

void remove(app::App& app, std::string_view message_id) {
    auto m = app.store.require<InboxMessage>(Table::Inbox, message_id);
    app.store.remove(Table::Inbox, m.id);
    app.emit(core::events::make("inboxMessageRemoved", mg_proto::messages::events::InboxMessageRemoved{m.id}));
}

void forget_where(app::App& app, const std::function<bool(const InboxMessage&)>& holds) {
    for (const auto& m : list(app))
        if (m.read && holds(m))
            remove(app, m.id);
}

} // namespace mgd::inbox
