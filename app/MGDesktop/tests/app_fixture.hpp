#pragma once
// An app model whose host "h" holds a snapshot instead of a connection: one project "p" with the
// workspaces A (branch main), B (feature) and C (no branch), a chat S in A and a free chat F.

#include <memory>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop::testing {

class AppFixture : public ::testing::Test {
protected:
    AppFixture() {
        AppEnvironment env;
        env.settingsFile = dir_.path() + "/settings.ini";
        env.identity = mg_crypto::KeyPair::generate();
        env.clientName = "test";
        app_ = std::make_unique<AppModel>(env);
        mgkit::HostRecord r;
        r.id = "h";
        r.name = "Host";
        r.endpoints = {QUrl("ws://127.0.0.1:1")};
        host_ = app_->hosts()->add(r, false, false);
        mgkit::Project p;
        p.id = "p";
        p.name = "proj";
        p.repoPath = "/src/proj";
        p.isGit = true;
        snapshot_.projects.push_back(p);
        for (auto [id, branch] : {std::pair{"A", "main"}, {"B", "feature"}, {"C", ""}}) {
            mgkit::Workspace w;
            w.id = id;
            w.projectId = "p";
            if (*branch) w.branch = branch;
            w.worktreePath = std::string("/work/trees/") + id + "-tree";
            snapshot_.workspaces.push_back(w);
        }
        mgkit::AgentSession s;
        s.id = "S";
        s.title = "Fix the build";
        s.workspaceId = "A";
        snapshot_.sessions.push_back(s);
        mgkit::AgentSession free;
        free.id = "F";
        free.title = "Loose chat";
        snapshot_.sessions.push_back(free);
        apply();
    }
    void apply() { host_->restore(snapshot_, mgkit::ConnectionState::connected()); }
    void removeWorkspace(const std::string& id) {
        std::erase_if(snapshot_.workspaces, [&](const mgkit::Workspace& w) { return w.id == id; });
        apply();
    }
    WorkspaceSelection sel(const char* w) { return {"h", w}; }

    QTemporaryDir dir_;
    std::unique_ptr<AppModel> app_;
    mgkit::HostModel* host_ = nullptr;
    mgkit::HostSnapshot snapshot_;
};

} // namespace mgdesktop::testing
