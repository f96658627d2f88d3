#pragma once
// A host model that is never connected, filled through the host's own events: for the models
// beside a chat that read its records and whose actions then fail with "The connection closed.".
#include "client_support.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit::testing {

struct OfflineHost : ::testing::Test {
    HostModel m{HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                mg_crypto::KeyPair::generate(), "mgkit test"};
    template <class E>
    void apply(const E& e) {
        m.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{e})));
    }
    AgentSession& put(AgentSession& s) {
        apply(mg_proto::messages::events::SessionChanged{s});
        return s;
    }
    static AgentSession chat(std::string id, std::optional<std::string> workspaceId = std::nullopt) {
        AgentSession s;
        s.id = std::move(id);
        s.title = "Fix the tests";
        s.agentId = "claude";
        s.workspaceId = std::move(workspaceId);
        return s;
    }
    Workspace& put(Workspace& w) {
        apply(mg_proto::messages::events::WorkspaceChanged{w});
        return w;
    }
    static Workspace workspace(std::string id, std::optional<std::string> branch = std::nullopt) {
        Workspace w;
        w.id = std::move(id);
        w.projectId = "p";
        w.branch = std::move(branch);
        w.worktreePath = "/trees/" + w.id;
        return w;
    }
    void project(std::string name, std::optional<std::string> displayName = std::nullopt) {
        Project p;
        p.id = "p";
        p.name = std::move(name);
        p.displayName = std::move(displayName);
        p.repoPath = "/p";
        apply(mg_proto::messages::events::ProjectChanged{p});
    }
};

} // namespace mgkit::testing
