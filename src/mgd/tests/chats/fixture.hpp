#pragma once
// The chats tests' set-up: a real daemon with the scripted ACP agent registered as a custom
// agent, driven by a client through requests and followed through events.
#include "../acp/agent.hpp"
#include "../rpc/client.hpp"

#include <map>
#include <set>

#include "mg_proto/domain/session.hpp"

namespace mgd::chats_testing {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace evs = mg_proto::messages::events;
namespace json = mg_proto::json;
namespace fs = std::filesystem;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;

// The node found on the test's PATH, so the daemon's login-shell PATH does not matter.
inline std::string node() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "node"))
            return (std::filesystem::path(dir) / "node").string();
    return "node";
}

inline std::string kind_of(const dom::JournalBody& body) {
    return json::to_value(body).find("kind")->as_string();
}
// The messages of the journal's "error" items, in order.
inline std::vector<std::string> error_texts(const std::vector<dom::JournalItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
        if (const auto* e = std::get_if<dom::journal::Error>(&item.body))
            out.push_back(e->message);
    return out;
}
inline std::string update_kind(const dom::JournalItem& item) {
    auto* u = std::get_if<dom::journal::Update>(&item.body);
    if (!u)
        return {};
    auto* k = u->update.find("sessionUpdate");
    return k && k->is_string() ? k->as_string() : std::string();
}

class Chats : public ::testing::Test {
protected:
    Chats() = default;
    // `env` adds to the daemon's environment ("NAME=value").
    explicit Chats(std::vector<std::string> env) : host({}, std::move(env)) {}

    // Registers an agent that plays `script` (JSON text) as the custom provider `id`.
    testing::ScriptedAgent& agent(const std::string& script, const std::string& id = "scripted") {
        auto a = std::make_unique<testing::ScriptedAgent>(scripts, json::parse(script), id);
        dom::ProviderConfig config{id, "Scripted " + id, true, node(), a->args(), {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
        agents[id] = std::move(a);
        return *agents[id];
    }
    dom::AgentSession create(const std::string& agent_id, std::optional<std::string> workspace = std::nullopt) {
        return json::from_value<dom::AgentSession>(client.call(
            Request::make<K::SessionCreate>(req::SessionCreate{std::move(workspace), agent_id, std::nullopt})));
    }
    void prompt(const std::string& chat, const std::string& text) {
        client.call(Request::make<K::SessionPrompt>(req::SessionPrompt{chat, {dom::prompt::Text{text}}}));
    }
    std::vector<dom::AgentSession> list() {
        return json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
    }

    // Follows events until `done` says so; journal items and chat records land in the logs below.
    template <class Done>
    void follow(Done done) {
        while (!done()) {
            auto e = client.next_event();
            if (auto* j = e.get<evs::JournalAppended>())
                journals[j->item.sessionId].push_back(j->item);
            else if (auto* s = e.get<evs::SessionChanged>())
                records[s->session.id].push_back(s->session);
            else if (auto* r = e.get<evs::SessionRemoved>())
                removed.insert(r->sessionId);
        }
    }
    std::size_t turns_ended(const std::string& chat) {
        std::size_t n = 0;
        for (const auto& item : journals[chat])
            n += std::holds_alternative<dom::journal::TurnEnded>(item.body);
        return n;
    }
    std::string last_update_kind(const std::string& chat) {
        auto& items = journals[chat];
        return items.empty() ? std::string() : update_kind(items.back());
    }
    std::optional<dom::JournalItem> first_of(const std::string& chat, std::string_view kind) {
        for (const auto& item : journals[chat])
            if (kind_of(item.body) == kind)
                return item;
        return std::nullopt;
    }

    testing::TempDir scripts;
    Host host;
    Client client{host, host.token()};
    std::map<std::string, std::unique_ptr<testing::ScriptedAgent>> agents;
    std::map<std::string, std::vector<dom::JournalItem>> journals;
    std::map<std::string, std::vector<dom::AgentSession>> records;
    std::set<std::string> removed;
};

} // namespace mgd::chats_testing
