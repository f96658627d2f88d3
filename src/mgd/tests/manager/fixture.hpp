#pragma once
// A real App on a temporary data folder whose chats' tasks are stand-ins: each started task is
// recorded with what it was given, and its command receiver is kept so that a test reads the
// commands the manager sent and can end the task by closing the receiver.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "mg_proto/messages/event.hpp"
#include "mgd/agents/session/context.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::manager_testing {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
namespace session = mgd::agents::session;
using store::Table;

// One task the manager started.
struct Started {
    std::string chat_id;
    dom::AgentSession record;
    agents::registry::AgentSpec spec;
    fs::path cwd;
    bool read_only = false;
    session::CommandReceiver receiver;

    // The commands waiting, as their variant index (command::Prompt = 0 ... command::Stop = 14).
    std::vector<session::SessionCommand> take() {
        std::deque<session::SessionCommand> got;
        receiver.drain(got);
        return {std::make_move_iterator(got.begin()), std::make_move_iterator(got.end())};
    }
};

template <class C>
std::size_t count_of(const std::vector<session::SessionCommand>& commands) {
    std::size_t n = 0;
    for (const auto& c : commands)
        n += std::holds_alternative<C>(c);
    return n;
}

// The message of what `f` throws; "(no failure)" when it throws nothing.
inline std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() : home_env("HOME", (dir / "home").c_str()), host_env("MG_HOST_NAME", "test"),
                    providers_env("MG_PROVIDERS_FILE", nullptr) {
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "data");
        // A custom agent that can launch: any executable will do, nothing runs it.
        std::ofstream(dir / "data/providers.json") << R"([
  {"id": "scripted", "name": "Scripted", "enabled": true, "command": "/bin/true", "env": {"CLAUDE_CONFIG_DIR": "/spec"}},
  {"id": "off", "name": "Switched off", "enabled": false, "command": "/bin/true", "env": {}}
])";
        app = app::App::open_at(core::paths::Paths{dir / "data"}, core::RunArgs{});
        app->sessions.set_executor(io.get_executor());
        app->sessions.spawner = [this](boost::asio::any_io_executor, session::SessionContext context,
                                       dom::AgentSession record, agents::registry::AgentSpec spec, fs::path cwd,
                                       session::CommandReceiver receiver) {
            std::lock_guard lock(started_mutex);
            auto s = std::make_unique<Started>();
            s->chat_id = context.id;
            s->read_only = context.read_only;
            s->record = std::move(record);
            s->spec = std::move(spec);
            s->cwd = std::move(cwd);
            s->receiver = std::move(receiver);
            started.push_back(std::move(s));
        };
        sub.emplace(app->events.subscribe(io.get_executor()));
    }
    ~ManagerTest() override {
        sub.reset();
        started.clear();
    }

    // The names of the events sent since the last call.
    std::vector<std::string> events() {
        std::vector<std::string> names;
        for (auto e = next_event(); e; e = next_event())
            names.push_back((*e)->name);
        return names;
    }
    std::optional<mgd::core::events::EventPtr> next_event() {
        auto r = sub->try_next();
        if (auto* ev = std::get_if<mgd::core::events::EventPtr>(&r))
            return *ev;
        return std::nullopt;
    }
    // Every event of one kind since the last call, their data.
    std::vector<mg_proto::json::Value> events_named(std::string_view name) {
        std::vector<mg_proto::json::Value> out;
        for (auto e = next_event(); e; e = next_event())
            if ((*e)->name == name)
                out.push_back((*e)->data);
        return out;
    }

    dom::AgentSession stored(std::string_view id) { return app->store.require<dom::AgentSession>(Table::Sessions, id); }
    dom::AgentSession put_chat(std::string id, std::optional<std::string> workspace = std::nullopt,
                               std::string agent = "scripted") {
        auto c = dom::new_session(std::move(id), std::move(agent), std::move(workspace), std::nullopt, 1000);
        app->store.put(Table::Sessions, c.id, c);
        return c;
    }
    template <class Edit>
    dom::AgentSession put_chat_with(std::string id, Edit edit) {
        auto c = dom::new_session(std::move(id), "scripted", std::nullopt, std::nullopt, 1000);
        edit(c);
        app->store.put(Table::Sessions, c.id, c);
        return c;
    }
    dom::Workspace put_workspace(std::string id, std::string branch = "feature") {
        dom::Workspace w;
        w.id = std::move(id);
        w.projectId = "p";
        w.branch = std::move(branch);
        w.worktreePath = (dir / "tree").string();
        app->store.put(Table::Workspaces, w.id, w);
        // A workspace's chats look up its project for their Claude account.
        if (!app->store.get_text(Table::Projects, w.projectId)) {
            dom::Project project;
            project.id = w.projectId;
            app->store.put(Table::Projects, project.id, project);
        }
        return w;
    }
    dom::Attachment put_attachment(std::string id, std::string content, std::uint64_t size) {
        dom::Attachment a;
        a.id = id;
        a.name = id + ".png";
        a.mimeType = "image/png";
        a.size = size;
        a.path = (dir / (id + ".png")).string();
        std::ofstream(a.path) << content;
        app->store.put(Table::Attachments, a.id, a);
        return a;
    }
    void journal(std::string_view chat, const dom::JournalBody& body) { app->store.append_journal(chat, 1, body); }
    static dom::JournalBody update(std::string_view json) {
        return dom::journal::Update{mg_proto::json::parse(json)};
    }
    static dom::JournalBody said(std::string text) {
        return dom::journal::UserPrompt{{dom::prompt::Text{std::move(text)}}};
    }
    static dom::JournalBody chunk(std::string text) {
        return update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + text + "\"}}");
    }

    Started& last() { return *started.back(); }
    std::size_t started_count() {
        std::lock_guard lock(started_mutex);
        return started.size();
    }

    mgd::testing::TempDir dir;
    mgd::testing::ScopedEnv home_env, host_env, providers_env;
    // Both outlive the App and every channel made on them.
    boost::asio::io_context io;
    boost::asio::thread_pool pool{2};
    std::shared_ptr<app::App> app;
    std::optional<mgd::core::events::Subscription> sub;
    std::mutex started_mutex;
    std::vector<std::unique_ptr<Started>> started;
};

} // namespace mgd::manager_testing
