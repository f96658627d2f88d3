#pragma once
// The timed tests' set-up over the chats fixture: host settings, a chat's stored record and
// journal as the daemon serves them now, and the texts of its notices.
#include "../chats/fixture.hpp"

#include <chrono>
#include <cstdint>
#include <functional>

#include "mg_proto/domain/host_settings.hpp"

namespace mgd::chats_testing {

class Timed : public Chats {
protected:
    // Every daemon of these tests resends a second after a reset, not half a minute.
    Timed() : Chats({"MG_LIMIT_RETRY_MARGIN_SECONDS=1"}) {}

    void settings(const std::function<void(dom::HostSettings&)>& edit) {
        auto s = dom::HostSettings::defaults();
        edit(s);
        client.call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{s}));
    }
    static std::optional<dom::AgentSession> find(Client& c, const std::string& id) {
        for (auto& chat : json::from_value<std::vector<dom::AgentSession>>(c.call(Request::make<K::SessionsList>())))
            if (chat.id == id)
                return chat;
        return std::nullopt;
    }
    dom::AgentSession stored(const std::string& id) { return find(client, id).value(); }
    static std::vector<dom::JournalItem> journal(Client& c, const std::string& id) {
        return json::from_value<dom::JournalPage>(
                   c.call(Request::make<K::SessionJournal>(req::SessionPage{id, std::nullopt})))
            .items;
    }
    // The messages of the host's notices, in order.
    static std::vector<std::string> notices(const std::vector<dom::JournalItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            if (update_kind(item) == "notice")
                out.push_back(std::get<dom::journal::Update>(item.body).update.find("message")->as_string());
        return out;
    }
    static std::size_t ended(const std::vector<dom::JournalItem>& items) {
        std::size_t n = 0;
        for (const auto& item : items)
            n += std::holds_alternative<dom::journal::TurnEnded>(item.body);
        return n;
    }
    static bool has_text(const std::vector<dom::JournalItem>& items, std::string_view text) {
        for (const auto& item : items)
            if (json::to_text(json::to_value(item.body)).find(text) != std::string::npos)
                return true;
        return false;
    }
    // The agent's script file, rewritten so that its next process plays `script`.
    void rescript(const std::string& script, const std::string& id = "scripted") {
        std::ofstream(scripts / (id + ".json")) << script;
    }
};

// Wall-clock time as the daemon stamps it.
inline std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace mgd::chats_testing
