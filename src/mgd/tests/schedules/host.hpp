/*
 * Gives each test an App on its own temporary folder, seeded with one project row, and a relay
 * that keeps messages in memory. Fixtures derive from InProcess, write rows through the store or
 * the put helpers, call daemon code with the app, then check the stored rows or what the relay
 * recorded. Coroutines go through run, which drives them on the calling thread until they finish.
 */
#pragma once
// An in-process host on a temporary data folder, with a way to run the daemon's coroutines to
// their end, a project on a real folder, and a relay link that records what it is handed.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/relay_client/relay.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::schedules_testing {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

// The relay as the tests see it: every message handed over, in order.
class RecordingRelay : public relay_client::Relay {
public:
    void send(const mg_proto::relay::HostToRelay& message) override {
        std::lock_guard lock(mutex_);
        sent_.push_back(message);
    }
    std::vector<mg_proto::relay::HostToRelay> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<dom::PushNotification> notifications() {
        std::vector<dom::PushNotification> out;
        // Filters the copy that sent returns, so the lock is not held during the loop.
        for (const auto& m : sent())
            if (const auto* p = std::get_if<mg_proto::relay::PushMessage>(&m))
                out.push_back(p->notification);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<mg_proto::relay::HostToRelay> sent_;
};

class InProcess : public ::testing::Test {
protected:
    // Member initialisers run before this body, so dir and relay already exist here. As dir is
    // declared before app, it is also destroyed after it.
    InProcess() {
        app = app::App::open_at(core::paths::Paths{dir / "data"}, core::RunArgs{});
        fs::create_directories(dir / "project");
        project.id = "p1";
        project.name = "web";
        project.repoPath = (dir / "project").string();
        app->store.put(Table::Projects, project.id, project);
        app->set_relay_link(relay);
    }

    // With use_future the result or exception lands in the future. io.run returns once no work is
    // left, and get then rethrows whatever the coroutine threw.
    template <class T>
    T run(boost::asio::awaitable<T> work) {
        boost::asio::io_context io;
        auto f = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
        io.run();
        return f.get();
    }

    // Returns a copy: a changed field reaches the store only after another put.
    dom::AgentSession put_chat(std::string id, std::optional<std::string> workspace = std::nullopt) {
        auto chat = dom::new_session(id, "scripted", std::move(workspace), std::nullopt, 1000);
        chat.title = "chat " + id;
        app->store.put(Table::Sessions, chat.id, chat);
        return chat;
    }

    // The worktree path is the project's own folder; no separate checkout is made.
    dom::Workspace put_workspace(std::string id, std::string branch) {
        dom::Workspace w;
        w.id = std::move(id);
        w.projectId = project.id;
        w.branch = std::move(branch);
        w.worktreePath = project.repoPath;
        app->store.put(Table::Workspaces, w.id, w);
        return w;
    }

    testing::TempDir dir;
    std::shared_ptr<app::App> app;
    dom::Project project;
    std::shared_ptr<RecordingRelay> relay = std::make_shared<RecordingRelay>();
};

} // namespace mgd::schedules_testing
