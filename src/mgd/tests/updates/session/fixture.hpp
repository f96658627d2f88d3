#pragma once
// A real host state on a temporary data folder with one stored free chat, a session context for
// it and a subscription to the host's events.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "mgd/agents/session/context.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::testing {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;

class ChatUpdates : public ::testing::Test {
protected:
    static constexpr const char* chat_id = "c1";

    ChatUpdates() : host_("MG_HOST_NAME", "test") {
        app = app::App::open_at(core::paths::Paths{dir / "data"}, core::RunArgs{});
        app->store.put(store::Table::Sessions, chat_id, dom::new_session(chat_id, "scripted", std::nullopt, std::nullopt, 1000));
        cx.emplace(app, chat_id, false);
        sub.emplace(app->events.subscribe(io.get_executor()));
    }

    // The chat record as stored.
    dom::AgentSession chat() { return app->store.require<dom::AgentSession>(store::Table::Sessions, chat_id); }
    void edit(const app::SessionEdit& e) { app->store.update<dom::AgentSession>(store::Table::Sessions, chat_id, e); }

    // The notification as an agent sends it.
    void notify(const std::string& params) { cx->on_update(json::parse(params)); }
    // An update of the chat's own session "acp-1".
    void own(const std::string& update) { notify(R"({"sessionId":"acp-1","update":)" + update + "}"); }
    void know_session(std::string acp_id = "acp-1") {
        std::lock_guard lock(cx->shared->acp_session_id_mutex);
        cx->shared->acp_session_id = std::move(acp_id);
    }

    // The journal bodies as JSON text, oldest first.
    // Streamed entries are stored in the background: what was streamed so far first.
    std::vector<std::string> journal() {
        app->journal_writer.flush();
        std::vector<std::string> out;
        for (auto& item : app->store.journal_after(chat_id, 0))
            out.push_back(json::to_text(item.body));
        return out;
    }
    // The events sent since the last call: (name, data as JSON text).
    std::vector<std::pair<std::string, std::string>> events() {
        app->journal_writer.flush();
        std::vector<std::pair<std::string, std::string>> out;
        for (;;) {
            auto r = sub->try_next();
            auto* ev = std::get_if<core::events::EventPtr>(&r);
            if (!ev)
                return out;
            out.emplace_back((*ev)->name, json::to_text((*ev)->data));
        }
    }
    std::vector<std::string> event_names() {
        std::vector<std::string> out;
        for (auto& [name, data] : events())
            out.push_back(name);
        return out;
    }

    TempDir dir;
    boost::asio::io_context io;
    std::shared_ptr<app::App> app;
    std::optional<agents::session::SessionContext> cx;
    std::optional<core::events::Subscription> sub;

private:
    ScopedEnv host_;
};

// "{"kind":"update","update":...}" for the given update text.
inline std::string update_body(const std::string& update) { return R"({"kind":"update","update":)" + update + "}"; }

} // namespace mgd::testing
