// Branch switches made outside the daemon reach the stored workspaces, against the real daemon
// and real repositories.
#include "../workspaces/repo.hpp"

#include <functional>

#include "mg_proto/domain/pull_request.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
using namespace mgd::workspaces_testing;

[[maybe_unused]] auto* identity = ::testing::AddGlobalTestEnvironment(new GitIdentity);

// The first "workspaceChanged" of this workspace that satisfies `done`; every client event waits
// at most 60 s, which covers the 10-second re-check too.
dom::Workspace changed_until(Client& c, const std::string& id, const std::function<bool(const dom::Workspace&)>& done) {
    for (;;) {
        auto e = c.next_event();
        if (e.name() != "workspaceChanged")
            continue;
        auto ws = mg_proto::json::from_value<dom::Workspace>(e.data());
        if (ws.id == id && done(ws))
            return ws;
    }
}

class BranchTracking : public ::testing::Test {
protected:
    Host host;
    TempDir src;
};

TEST_F(BranchTracking, SwitchesOutsideTheDaemonReachTheRecordAndDropThePullRequest) {
    fs::path repo = make_repo(src.path(), "app");
    Client client(host, host.token());
    auto project = add_project(client, repo);
    auto ws = create_workspace(client, project.id, "feature/a");
    auto all = list_workspaces(client);
    auto main = std::find_if(all.begin(), all.end(), [](const dom::Workspace& w) { return w.isMain; });
    ASSERT_NE(main, all.end());
    ASSERT_EQ(main->branch, "main");

    // A pull request of the old branch that the switch must drop.
    host_store(host).update<dom::Workspace>(store::Table::Workspaces, ws.id, [](dom::Workspace& w) {
        w.pullRequest = dom::PullRequest{7, "https://github.com/o/r/pull/7", dom::PullRequestState::Open,
                                         dom::PullRequestProvider::Github, 1};
    });

    struct Case {
        std::string label;
        bool in_main;
        std::string command;
        std::string expected; // empty: the short commit of the checkout
    } cases[] = {
        {"new branch in a worktree", false, "git checkout -q -b other", "other"},
        {"back to an existing branch", false, "git checkout -q feature/a", "feature/a"},
        {"two quick switches", false, "git switch -q -c first && git switch -q -c second", "second"},
        {"detached checkout", false, "git checkout -q --detach", ""},
        {"main checkout", true, "git checkout -q -b hotfix", "hotfix"},
        {"main checkout with a slash", true, "git checkout -q -b team/fix-1", "team/fix-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = c.in_main ? repo : fs::path(ws.worktreePath);
        const std::string& id = c.in_main ? main->id : ws.id;
        sh(dir, c.command);
        std::string expected = c.expected.empty() ? trimmed(sh(dir, "git rev-parse --short HEAD")) : c.expected;
        auto seen = changed_until(client, id, [&](const dom::Workspace& w) { return w.branch == expected; });
        EXPECT_FALSE(seen.pullRequest);
        auto now = list_workspaces(client);
        auto stored = std::find_if(now.begin(), now.end(), [&](const dom::Workspace& w) { return w.id == id; });
        ASSERT_NE(stored, now.end());
        EXPECT_EQ(stored->branch, expected);
        EXPECT_FALSE(stored->pullRequest);
    }
}

TEST_F(BranchTracking, AWorkspaceCreatedOnAnotherBranchThanItsCheckoutIsCorrected) {
    // A record whose branch disagrees with its checkout, written behind the daemon's back, is
    // corrected by the periodic re-check.
    fs::path repo = make_repo(src.path(), "app");
    Client client(host, host.token());
    auto project = add_project(client, repo);
    auto ws = create_workspace(client, project.id, "feature/b");
    host_store(host).update<dom::Workspace>(store::Table::Workspaces, ws.id, [](dom::Workspace& w) { w.branch = "stale"; });
    auto seen = changed_until(client, ws.id, [](const dom::Workspace& w) { return w.branch == "feature/b"; });
    EXPECT_EQ(seen.worktreePath, ws.worktreePath);
}

TEST_F(BranchTracking, AWorktreeThatLostItsGitFileInsideAnotherRepositoryKeepsItsBranch) {
    // The worktrees folder lies inside a repository of its own, on another branch.
    git(src.path(), {"init", "-q", "-b", "outer"});
    git(src.path(), {"commit", "-q", "--allow-empty", "-m", "outer"});
    fs::path repo = make_repo(src.path(), "app");
    Client client(host, host.token());
    auto project = add_project(client, repo);
    auto ws = create_workspace(client, project.id, "feature/c");
    auto witness = create_workspace(client, project.id, "witness");
    fs::remove(fs::path(ws.worktreePath) / ".git");

    // Only the periodic re-check corrects a record written behind the daemon's back: two
    // corrections of the witness mean one whole pass over every workspace came after the removal.
    for (int pass = 0; pass < 2; ++pass) {
        client.call(sentinel());
        client.events_until("layoutChanged"); // the announcements so far
        host_store(host).update<dom::Workspace>(store::Table::Workspaces, witness.id,
                                                [](dom::Workspace& w) { w.branch = "stale"; });
        changed_until(client, witness.id, [](const dom::Workspace& w) { return w.branch == "witness"; });
    }
    auto all = list_workspaces(client);
    auto stored = std::find_if(all.begin(), all.end(), [&](const dom::Workspace& w) { return w.id == ws.id; });
    ASSERT_NE(stored, all.end());
    EXPECT_EQ(stored->branch, "feature/c");
}

} // namespace
} // namespace mgd::rpc_testing
