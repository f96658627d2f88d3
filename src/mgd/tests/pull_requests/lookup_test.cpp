// Lookups on a real host state and store, in real git repositories, with stand-in forge tools.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mgd/app/app.hpp"
#include "mgd/pull_requests/lookup.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "forge_tools.hpp"

namespace mgd::pull_requests {
namespace {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using pr_testing::ForgeTools;
using pr_testing::gh_answer;
using store::Table;
using workspaces_testing::eventually;

const dom::PullRequest stored_pr{5, "https://github.com/acme/app/pull/5", dom::PullRequestState::Open,
                                 dom::PullRequestProvider::Github, 1714557600000};

class Lookups : public ::testing::Test {
protected:
    Lookups() : tools(tmp / "tools") {
        core::RunArgs args;
        args.gh_cli = tools.gh().string();
        args.glab_cli = tools.glab().string();
        app = app::App::open_at(core::paths::Paths{tmp / "data"}, args);
        events = app->events.subscribe(pool.get_executor());
    }
    ~Lookups() override {
        pool.stop();
        pool.join();
    }

    // A git project whose origin is `remote` (none: no origin at all).
    dom::Project project(const std::string& id, const std::string& remote = "git@github.com:acme/app.git") {
        auto p = workspaces_testing::git_project(tmp / ("repo-" + id), id);
        p.name = "app-" + id;
        pr_testing::make_repo(p.repoPath, remote);
        app->store.put(Table::Projects, p.id, p);
        return p;
    }

    dom::Workspace workspace(const std::string& id, const dom::Project& p, std::optional<std::string> branch,
                             std::optional<dom::PullRequest> pr = std::nullopt) {
        dom::Workspace w;
        w.id = id;
        w.projectId = p.id;
        w.branch = std::move(branch);
        w.worktreePath = p.repoPath;
        w.lastActivityAt = store::now();
        w.pullRequest = std::move(pr);
        app->store.put(Table::Workspaces, w.id, w);
        return w;
    }

    dom::Workspace stored(const std::string& id) { return app->store.require<dom::Workspace>(Table::Workspaces, id); }

    template <class T>
    T await(asio::awaitable<T> task) {
        auto f = asio::co_spawn(pool, std::move(task), asio::use_future);
        if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            throw std::runtime_error("the lookup did not end");
        return f.get();
    }

    std::optional<dom::PullRequest> look(const std::string& id, Trigger trigger = Trigger::Queue) {
        return await(look_up(app, id, trigger)).pullRequest;
    }

    std::string failure(const std::string& id) {
        return await(look_up(app, id, Trigger::Refresh)).failure.value_or("(no failure)");
    }

    // The workspaces announced so far by "workspaceChanged".
    std::vector<dom::Workspace> announced() {
        std::vector<dom::Workspace> out;
        for (;;) {
            auto r = events.try_next();
            auto* e = std::get_if<core::events::EventPtr>(&r);
            if (!e)
                return out;
            if ((*e)->name == "workspaceChanged")
                out.push_back(mg_proto::json::from_value<dom::Workspace>((*e)->data));
        }
    }

    testing::TempDir tmp;
    ForgeTools tools;
    // Outlives the host state: the lookup task's queue waits on this pool's executor.
    asio::thread_pool pool{4};
    std::shared_ptr<app::App> app;
    core::events::Subscription events;
};

TEST_F(Lookups, WorkspacesWithoutABranchOfTheirOwnAskNoForge) {
    auto git = project("git");
    dom::Project plain;
    plain.id = "plain";
    plain.name = "plain";
    plain.repoPath = (tmp / "repo-git").string();
    plain.isGit = false;
    app->store.put(Table::Projects, plain.id, plain);

    auto main = workspace("main", git, "feature", stored_pr);
    main.isMain = true;
    app->store.put(Table::Workspaces, main.id, main);
    workspace("default", git, "main", stored_pr);
    workspace("detached", git, std::nullopt, stored_pr);
    workspace("plain", plain, "feature", stored_pr);
    tools.answer("gh", gh_answer(9, "OPEN", false, "2024-05-01T10:00:00Z"));

    for (std::string id : {"main", "default", "detached", "plain"}) {
        EXPECT_EQ(look(id), std::nullopt) << id;
        EXPECT_EQ(look(id, Trigger::Refresh), std::nullopt) << id;
        EXPECT_EQ(failure(id), "(no failure)") << id;
        EXPECT_EQ(stored(id).pullRequest, stored_pr) << id;
    }
    EXPECT_TRUE(tools.calls("gh").empty());
    EXPECT_TRUE(announced().empty());
    EXPECT_EQ(app->pull_requests.permits.available(), 3u);
}

TEST_F(Lookups, StoresWhatTheForgeFoundAndAnnouncesOnlyChanges) {
    auto p = project("p");
    workspace("w", p, "feature");
    const std::string t0 = "2024-05-01T10:00:00Z", t1 = "2024-05-01T10:00:01Z";
    auto found = [](std::uint64_t n, dom::PullRequestState s, std::int64_t at) {
        return dom::PullRequest{n, "https://github.com/acme/app/pull/" + std::to_string(n), s,
                                dom::PullRequestProvider::Github, at};
    };
    struct Step {
        std::string answer;
        std::optional<dom::PullRequest> result;
        bool announced;
    };
    using S = dom::PullRequestState;
    const Step steps[] = {
        {"[]", std::nullopt, false},
        {gh_answer(12, "OPEN", true, t0), found(12, S::Draft, 1714557600000), true},
        {gh_answer(12, "OPEN", true, t0), found(12, S::Draft, 1714557600000), false},
        {gh_answer(12, "OPEN", false, t0), found(12, S::Open, 1714557600000), true},
        {gh_answer(12, "OPEN", false, t1), found(12, S::Open, 1714557601000), true}, // only the time moved
        {gh_answer(12, "MERGED", false, t1, "\"" + t0 + "\""), found(12, S::Merged, 1714557600000), true},
        {"[]", std::nullopt, true},
        {"[]", std::nullopt, false},
    };
    for (const auto& s : steps) {
        tools.answer("gh", s.answer);
        EXPECT_EQ(look("w"), s.result) << s.answer;
        EXPECT_EQ(stored("w").pullRequest, s.result) << s.answer;
        auto seen = announced();
        ASSERT_EQ(seen.size(), s.announced ? 1u : 0u) << s.answer;
        if (s.announced) {
            EXPECT_EQ(seen[0], stored("w"));
        }
    }
    // Each lookup asked GitHub's tool for this branch, in the repository.
    auto calls = tools.calls("gh");
    ASSERT_EQ(calls.size(), std::size(steps));
    EXPECT_EQ(fs::path(calls[0].directory), fs::canonical(p.repoPath));
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"pr", "list", "--head", "feature", "--state", "all", "--json",
                                                       "number,url,state,isDraft,mergedAt,closedAt,updatedAt",
                                                       "--limit", "1"}));
}

TEST_F(Lookups, AForgeThatCannotBeAskedLeavesTheStoredRequest) {
    auto p = project("p");
    auto bare = project("bare", "");
    workspace("w", p, "feature", stored_pr);
    workspace("nowhere", bare, "feature", stored_pr);
    const std::string gh = tools.gh().string();

    struct Case {
        std::string workspace;
        std::function<void()> setup;
        std::string message; // what a refresh the client asked for answers
    };
    const Case cases[] = {
        {"w", [&] { tools.fail("gh", 1, "  HTTP 401: Bad credentials (https://api.github.com/graphql)\n\n"); },
         gh + " failed: HTTP 401: Bad credentials (https://api.github.com/graphql)"},
        {"w", [&] { tools.fail("gh", 4, ""); }, gh + " failed: "},
        {"w",
         [&] {
             tools.succeed("gh");
             tools.answer("gh", "not json");
         },
         "expected"},
        {"w", [&] { tools.answer("gh", gh_answer(1, "WEIRD", false, "2024-05-01T10:00:00Z")); },
         "unknown pull request state WEIRD"},
        {"w", [&] { tools.answer("gh", gh_answer(1, "OPEN", false, "soon")); }, "invalid RFC 3339 time \"soon\""},
        {"nowhere", [] {}, "no origin remote"},
    };
    for (const auto& c : cases) {
        c.setup();
        EXPECT_EQ(look(c.workspace), stored_pr) << c.message;
        EXPECT_NE(failure(c.workspace).find(c.message), std::string::npos) << failure(c.workspace);
        EXPECT_EQ(stored(c.workspace).pullRequest, stored_pr);
    }
    EXPECT_TRUE(announced().empty());
    EXPECT_EQ(app->pull_requests.permits.available(), 3u);

    // Once the forge answers again, its project's next failure is worth a log line again.
    EXPECT_FALSE(app->pull_requests.warn(p.id));
    tools.answer("gh", "[]");
    EXPECT_EQ(look("w"), std::nullopt);
    EXPECT_TRUE(app->pull_requests.warn(p.id));
}

TEST_F(Lookups, AMissingToolCannotBeRun) {
    core::RunArgs args;
    args.gh_cli = (tmp / "no-such-gh").string();
    args.glab_cli = "mgd-test-no-such-glab";
    app = app::App::open_at(core::paths::Paths{tmp / "data2"}, args);
    auto hub = project("hub");
    auto lab = project("lab", "https://gitlab.com/acme/app.git");
    workspace("w1", hub, "feature");
    workspace("w2", lab, "feature");
    EXPECT_EQ(failure("w1"), "cannot run " + args.gh_cli + ": No such file or directory");
    EXPECT_EQ(failure("w2"), "cannot run mgd-test-no-such-glab: No such file or directory");
    EXPECT_EQ(look("w1"), std::nullopt);
}

TEST_F(Lookups, MissingRecordsFailTheLookup) {
    auto p = project("p");
    dom::Project ghost;
    ghost.id = "gone";
    workspace("orphan", ghost, "feature");
    app->store.remove(Table::Projects, "gone");
    for (auto mode : {Trigger::Queue, Trigger::Refresh}) {
        EXPECT_THROW(look("nope", mode), store::NotFound);
        try {
            look("orphan", mode);
            ADD_FAILURE() << "a workspace without its project was looked up";
        } catch (const store::NotFound& e) {
            EXPECT_STREQ(e.what(), "no projects with id gone");
        }
    }
    try {
        look("nope");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "no workspaces with id nope");
    }
    EXPECT_EQ(app->pull_requests.permits.available(), 3u);
}

TEST_F(Lookups, ABranchSwitchDuringTheLookupDropsItsResult) {
    auto p = project("p");
    workspace("w", p, "feature", stored_pr);
    tools.answer("gh", "[]");
    tools.hold();
    auto f = asio::co_spawn(pool, look_up(app, "w"), asio::use_future);
    ASSERT_TRUE(eventually([&] { return tools.running() == 1; }));
    app->store.update<dom::Workspace>(Table::Workspaces, "w", [](dom::Workspace& w) { w.branch = "other"; });
    tools.open_gate();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(f.get().pullRequest, stored_pr);
    EXPECT_EQ(stored("w").pullRequest, stored_pr);
    EXPECT_EQ(stored("w").branch, "other");
    EXPECT_TRUE(announced().empty());
}

TEST_F(Lookups, TheDueCheckQueuesOpenRequestsAndRecentWorkspaces) {
    auto p = project("p");
    const auto old = store::now() - recent_ms - 1000;
    auto with = [](dom::PullRequestState s) {
        auto pr = stored_pr;
        pr.state = s;
        return pr;
    };
    struct Case {
        std::string id;
        std::optional<std::string> branch;
        bool is_main;
        bool recent;
        std::optional<dom::PullRequest> pr;
        bool due;
    };
    using S = dom::PullRequestState;
    const Case cases[] = {
        {"recent-none", "a", false, true, std::nullopt, true},
        {"old-none", "b", false, false, std::nullopt, false},
        {"old-open", "c", false, false, with(S::Open), true},
        {"old-draft", "d", false, false, with(S::Draft), true},
        {"recent-merged", "e", false, true, with(S::Merged), false},
        {"recent-closed", "f", false, true, with(S::Closed), false},
        {"main", "g", true, true, std::nullopt, false},
        {"no-branch", std::nullopt, false, true, with(S::Open), false},
    };
    std::set<std::string> expected;
    for (const auto& c : cases) {
        auto w = workspace(c.id, p, c.branch, c.pr);
        w.isMain = c.is_main;
        if (!c.recent)
            w.lastActivityAt = old;
        app->store.put(Table::Workspaces, w.id, w);
        EXPECT_EQ(is_due(w, store::now()), c.due) << c.id;
        if (c.due)
            expected.insert(c.id);
    }
    request_due(*app);
    EXPECT_EQ(app->pull_requests.pending(), expected);
}

TEST_F(Lookups, ThePushCheckQueuesWhenARemoteBranchMovesAppearsOrGoes) {
    auto p = project("p");
    const fs::path repo = p.repoPath;
    auto head = pr_testing::git(repo, {"rev-parse", "HEAD"});
    pr_testing::git(repo, {"commit", "-q", "--allow-empty", "-m", "two"});
    auto second = pr_testing::git(repo, {"rev-parse", "HEAD"});

    workspace("w", p, "feature");
    auto idle = workspace("idle", p, "feature");
    idle.lastActivityAt = store::now() - recent_ms - 1000;
    app->store.put(Table::Workspaces, idle.id, idle);
    auto main = workspace("main", p, "feature");
    main.isMain = true;
    app->store.put(Table::Workspaces, main.id, main);

    auto set_remote = [&](std::optional<std::string> commit) {
        if (commit)
            pr_testing::git(repo, {"update-ref", "refs/remotes/origin/feature", *commit});
        else
            pr_testing::git(repo, {"update-ref", "-d", "refs/remotes/origin/feature"});
    };
    struct Step {
        std::optional<std::string> remote;
        bool queued;
    };
    const Step steps[] = {
        {head, false},         // first sight after start only records
        {head, false},         // unchanged
        {second, true},        // pushed
        {second, false},
        {std::nullopt, true},  // deleted
        {std::nullopt, false},
        {head, true},          // created again
    };
    int i = 0;
    for (const auto& s : steps) {
        set_remote(s.remote);
        await(request_pushed(app));
        auto expected = s.queued ? std::set<std::string>{"w"} : std::set<std::string>{};
        EXPECT_EQ(app->pull_requests.pending(), expected) << "step " << i++;
        app->pull_requests.started("w");
    }
}

TEST_F(Lookups, QueuedLookupsRunAtMostThreeAtOnce) {
    auto p = project("p");
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) {
        ids.push_back("w" + std::to_string(i));
        // Idle for days: neither the due check nor the push check queues them as well.
        auto w = workspace(ids.back(), p, "b" + std::to_string(i));
        w.lastActivityAt = store::now() - 3 * recent_ms;
        app->store.put(Table::Workspaces, w.id, w);
        tools.answer("gh", gh_answer(100 + i, "OPEN", false, "2024-05-01T10:00:00Z"), "b" + std::to_string(i));
    }
    tools.hold();
    asio::co_spawn(pool, run(app), asio::detached);
    for (const auto& id : ids)
        app->pull_requests.request(id);
    ASSERT_TRUE(eventually([&] { return tools.running() == 3; }));
    // Requests for a workspace whose lookup waits for a permit are absorbed by it.
    auto waiting = app->pull_requests.pending();
    ASSERT_EQ(waiting.size(), 7u);
    for (int i = 0; i < 3; ++i)
        app->pull_requests.request(*waiting.begin());
    tools.open_gate();

    std::map<std::string, dom::Workspace> changed;
    ASSERT_TRUE(eventually([&] {
        for (auto& w : announced())
            changed[w.id] = w;
        return changed.size() == ids.size();
    }));
    EXPECT_EQ(tools.most_at_once(), 3u);
    EXPECT_EQ(tools.calls("gh").size(), ids.size());
    for (int i = 0; i < 10; ++i) {
        const auto& w = changed[ids[i]];
        ASSERT_TRUE(w.pullRequest) << ids[i];
        EXPECT_EQ(w.pullRequest->number, 100u + i);
        EXPECT_EQ(stored(ids[i]).pullRequest, w.pullRequest);
    }
    EXPECT_TRUE(eventually([&] { return app->pull_requests.permits.available() == 3; }));
    EXPECT_THROW(await(run(app)), std::logic_error);
}

} // namespace
} // namespace mgd::pull_requests
