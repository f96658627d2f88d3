// The pull-request request against the real daemon, with real git repositories whose remotes
// point at GitHub or GitLab and stand-in forge tools named by --gh-cli and --glab-cli.
#include <exception>
#include <future>
#include <iostream>

#include "forge_tools.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;
using pr_testing::ForgeTools;
using pr_testing::gh_answer;
using pr_testing::glab_answer;
using workspaces_testing::eventually;
using workspaces_testing::sentinel;

Request pull_request(const std::string& workspace, bool refresh) {
    return Request::make<K::WorkspacePullRequest>(req::WorkspacePullRequest{workspace, refresh});
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A daemon whose forge tools are the stand-ins (or `gh` given by path), and a way to add git
// projects with one branch workspace each to its store while it runs.
class PullRequestHost {
public:
    explicit PullRequestHost(std::optional<std::string> gh = std::nullopt)
        : tools_(tools_dir_.path() / "tools"),
          host_({"--gh-cli", gh.value_or(tools_.gh().string()), "--glab-cli", tools_.glab().string()}) {}
    ~PullRequestHost() {
        if (::testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
            std::cerr << "daemon log:\n" << log();
    }

    Host& host() { return host_; }
    ForgeTools& tools() { return tools_; }

    // Project `id` (a repository whose origin is `remote`, empty for none) and its workspace
    // `id`-ws on `branch`; returns the workspace id.
    std::string add(const std::string& id, const std::string& remote, const std::string& branch = "feature") {
        auto p = workspaces_testing::git_project(host_.root() / ("repo-" + id), id);
        p.name = "project " + id;
        pr_testing::make_repo(p.repoPath, remote);
        // A worktree really on the branch, so that the daemon's branch tracking agrees with the record.
        const fs::path worktree = host_.root() / ("repo-" + id + ".worktrees") / branch;
        pr_testing::git(p.repoPath, {"worktree", "add", "-q", "-b", branch, worktree.string()});
        dom::Workspace w;
        w.id = id + "-ws";
        w.projectId = id;
        w.branch = branch;
        w.worktreePath = worktree.string();
        // Old enough that the daemon's own checks leave it to the test's requests.
        w.lastActivityAt = store::now() - 3 * 86'400'000;
        auto db = workspaces_testing::host_store(host_);
        db.put(store::Table::Projects, p.id, p);
        db.put(store::Table::Workspaces, w.id, w);
        return w.id;
    }

    std::string log() { return host_.process().err(); }

private:
    TempDir tools_dir_;
    ForgeTools tools_;
    Host host_;
};

std::optional<dom::PullRequest> as_pr(const Value& v) {
    return mg_proto::json::from_value<std::optional<dom::PullRequest>>(v);
}

TEST(PullRequestRequests, RefreshStoresAndAnnouncesWhatGithubFound) {
    PullRequestHost h;
    auto ws = h.add("p", "git@github.com:acme/app.git");
    Client client(h.host(), h.host().token());
    EXPECT_EQ(text(client.call(pull_request(ws, false))), "null");

    h.tools().answer("gh", gh_answer(12, "OPEN", false, "2024-05-01T10:00:00Z"));
    const dom::PullRequest open{12, "https://github.com/acme/app/pull/12", dom::PullRequestState::Open,
                                dom::PullRequestProvider::Github, 1714557600000};
    EXPECT_EQ(as_pr(client.call(pull_request(ws, true))), open);
    EXPECT_EQ(as_pr(client.call(pull_request(ws, false))), open);
    // The same answer again changes nothing and announces nothing.
    EXPECT_EQ(as_pr(client.call(pull_request(ws, true))), open);
    h.tools().answer("gh", "[]");
    EXPECT_EQ(text(client.call(pull_request(ws, true))), "null");
    EXPECT_EQ(text(client.call(pull_request(ws, false))), "null");

    client.call(sentinel());
    std::vector<std::optional<dom::PullRequest>> announced;
    for (auto& e : client.events_until("layoutChanged")) {
        ASSERT_EQ(e.name(), "workspaceChanged");
        auto w = mg_proto::json::from_value<dom::Workspace>(e.data());
        EXPECT_EQ(w.id, ws);
        EXPECT_EQ(w.branch, "feature");
        announced.push_back(w.pullRequest);
    }
    EXPECT_EQ(announced, (std::vector<std::optional<dom::PullRequest>>{open, std::nullopt}));
    EXPECT_EQ(count(h.log(), "pull request changed"), 2u);

    auto calls = h.tools().calls("gh");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].directory, (h.host().root() / "repo-p").string());
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"pr", "list", "--head", "feature", "--state", "all", "--json",
                                                       "number,url,state,isDraft,mergedAt,closedAt,updatedAt",
                                                       "--limit", "1"}));
    EXPECT_TRUE(h.tools().calls("glab").empty());
}

TEST(PullRequestRequests, RemotesChooseTheForgeTool) {
    PullRequestHost h;
    struct Case {
        std::string remote;
        bool github;
    };
    const Case cases[] = {
        {"git@github.com:acme/app.git", true},
        {"https://github.com/acme/app.git", true},
        {"ssh://git@github.com:22/acme/app.git", true},
        {"https://github.corp.example/acme/app", true},
        {"git@gitlab.com:acme/app.git", false},
        {"https://gitlab.example.org/group/app.git", false},
        {"ssh://git@bitbucket.org:7999/acme/app.git", false},
        {"https://gitlab.com/github/app.git", false},
        {"github@gitlab.com:acme/app.git", false},
    };
    h.tools().answer("gh", gh_answer(1, "OPEN", false, "2024-05-01T10:00:00Z"));
    h.tools().answer("glab", glab_answer(2, "opened", false, "2024-05-01T10:00:00Z"));
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ids.push_back(h.add("p" + std::to_string(i), cases[i].remote, "topic-" + std::to_string(i)));
    Client client(h.host(), h.host().token());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto pr = as_pr(client.call(pull_request(ids[i], true)));
        ASSERT_TRUE(pr) << cases[i].remote;
        EXPECT_EQ(pr->provider, cases[i].github ? dom::PullRequestProvider::Github : dom::PullRequestProvider::Gitlab)
            << cases[i].remote;
        auto calls = h.tools().calls(cases[i].github ? "gh" : "glab");
        ASSERT_FALSE(calls.empty()) << cases[i].remote;
        EXPECT_EQ(calls.back().directory, (h.host().root() / ("repo-p" + std::to_string(i))).string());
        auto branch = "topic-" + std::to_string(i);
        auto expected = cases[i].github
                            ? std::vector<std::string>{"pr", "list", "--head", branch, "--state", "all", "--json",
                                                       "number,url,state,isDraft,mergedAt,closedAt,updatedAt",
                                                       "--limit", "1"}
                            : std::vector<std::string>{"mr", "list", "--source-branch", branch, "--all", "--output",
                                                       "json", "--per-page", "1"};
        EXPECT_EQ(calls.back().args, expected) << cases[i].remote;
    }
    EXPECT_EQ(h.tools().calls("gh").size() + h.tools().calls("glab").size(), std::size(cases));
}

TEST(PullRequestRequests, ARefreshThatCannotAskTheForgeAnswersTheStoredRequest) {
    PullRequestHost h;
    auto ws = h.add("p", "https://github.com/acme/app.git");
    auto lonely = h.add("lonely", "");
    const std::string gh = h.tools().gh().string();
    Client client(h.host(), h.host().token());
    h.tools().answer("gh", gh_answer(3, "OPEN", false, "2024-05-01T10:00:00Z"));
    auto stored = client.call(pull_request(ws, true));
    ASSERT_NE(text(stored), "null");

    struct Case {
        std::string workspace;
        std::function<void()> setup;
        std::string answer;
        std::string logged;
    };
    const Case cases[] = {
        {ws, [&] { h.tools().fail("gh", 1, "\nHTTP 401: Bad credentials\n"); }, text(stored),
         "no pull request status project=project p error=" + gh + " failed: HTTP 401: Bad credentials"},
        {ws, [&] { h.tools().fail("gh", 1, "again"); }, text(stored),
         "pull request refresh failed workspace=" + ws + " error=" + gh + " failed: again"},
        {lonely, [] {}, "null", "no pull request status project=project lonely error=no origin remote"},
        {lonely, [] {}, "null", "pull request refresh failed workspace=" + lonely + " error=no origin remote"},
    };
    for (const auto& c : cases) {
        c.setup();
        EXPECT_EQ(text(client.call(pull_request(c.workspace, true))), c.answer) << c.logged;
        EXPECT_TRUE(eventually([&] { return h.log().find(c.logged) != std::string::npos; })) << c.logged;
    }
    // Only records that are gone fail the request.
    EXPECT_EQ(client.failure(pull_request("missing-ws", true)), "no workspaces with id missing-ws");
    EXPECT_EQ(client.failure(pull_request("missing-ws", false)), "no workspaces with id missing-ws");
    // The stored request outlived the failures.
    EXPECT_EQ(text(client.call(pull_request(ws, false))), text(stored));

    // The first failure of a project is worth a line at info level again once a lookup succeeded.
    EXPECT_EQ(count(h.log(), "no pull request status project=project p "), 1u);
    h.tools().succeed("gh");
    client.call(pull_request(ws, true));
    h.tools().fail("gh", 2, "down");
    EXPECT_EQ(text(client.call(pull_request(ws, true))), text(stored));
    EXPECT_TRUE(eventually([&] { return count(h.log(), "no pull request status project=project p ") == 2u; }));
}

TEST(PullRequestRequests, AMissingToolIsLoggedAndTheStoredRequestAnswered) {
    TempDir elsewhere;
    const std::string gh = (elsewhere.path() / "gh").string();
    PullRequestHost h(gh);
    auto ws = h.add("p", "git@github.com:acme/app.git");
    Client client(h.host(), h.host().token());
    EXPECT_EQ(text(client.call(pull_request(ws, true))), "null");
    EXPECT_TRUE(eventually([&] { return h.log().find("cannot run " + gh + ": No such file or directory") != std::string::npos; }));
    // The same program once it is there.
    pr_testing::write_script(gh, "echo '[{\"number\":5,\"url\":\"u\",\"state\":\"OPEN\",\"isDraft\":false,"
                                 "\"updatedAt\":\"2024-05-01T10:00:00Z\"}]'\n");
    EXPECT_NE(text(client.call(pull_request(ws, true))), "null");
}

TEST(PullRequestRequests, AtMostThreeLookupsRunAtOnce) {
    PullRequestHost h;
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) {
        ids.push_back(h.add("p" + std::to_string(i), i % 2 ? "git@github.com:acme/app.git" : "git@gitlab.com:acme/app.git",
                            "b" + std::to_string(i)));
        h.tools().answer("gh", gh_answer(200 + i, "OPEN", false, "2024-05-01T10:00:00Z"), "b" + std::to_string(i));
        h.tools().answer("glab", glab_answer(200 + i, "opened", false, "2024-05-01T10:00:00Z"), "b" + std::to_string(i));
    }
    h.tools().hold();
    Client client(h.host(), h.host().token());
    std::vector<std::future<Value>> replies;
    for (const auto& id : ids)
        replies.push_back(std::async(std::launch::async, [&client, id] { return client.call(pull_request(id, true)); }));
    ASSERT_TRUE(eventually([&] { return h.tools().running() == 3; }));
    h.tools().open_gate();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto pr = as_pr(replies[i].get());
        ASSERT_TRUE(pr) << ids[i];
        EXPECT_EQ(pr->number, 200u + i);
    }
    EXPECT_EQ(h.tools().most_at_once(), 3u);
    EXPECT_EQ(h.tools().calls("gh").size() + h.tools().calls("glab").size(), ids.size());

    client.call(sentinel());
    std::set<std::string> announced;
    for (auto& e : client.events_until("layoutChanged"))
        if (e.name() == "workspaceChanged")
            announced.insert(mg_proto::json::from_value<dom::Workspace>(e.data()).id);
    EXPECT_EQ(announced, std::set<std::string>(ids.begin(), ids.end()));
}

} // namespace
} // namespace mgd::rpc_testing
