// Which forge a remote belongs to, the readers of the tools' JSON and the change time.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mgd/pull_requests/forge.hpp"
#include "forge_tools.hpp"

namespace mgd::pull_requests {
namespace {

namespace dom = mg_proto::domain;
using P = dom::PullRequestProvider;
using S = dom::PullRequestState;

std::string failure_of(std::string_view output, bool github) {
    try {
        if (github)
            parse_github(output);
        else
            parse_gitlab(output);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(RemoteHost, TakesTheHostOfEveryRemoteForm) {
    struct Case {
        std::string url, host;
        P provider;
    };
    const Case cases[] = {
        {"git@github.com:acme/app.git", "github.com", P::Github},
        {"https://github.com/acme/app.git", "github.com", P::Github},
        {"ssh://git@github.com:22/acme/app.git", "github.com", P::Github},
        {"ssh://git@github.com/acme/app", "github.com", P::Github},
        {"https://user:token@github.com/acme/app", "github.com", P::Github},
        {"git@github.acme-corp.internal:team/app.git", "github.acme-corp.internal", P::Github},
        {"https://code.mygithub.io/x", "code.mygithub.io", P::Github},
        {"github.com:acme/app", "github.com", P::Github},
        {"git@gitlab.com:acme/app.git", "gitlab.com", P::Gitlab},
        {"https://gitlab.example.org/group/sub/app.git", "gitlab.example.org", P::Gitlab},
        {"git@bitbucket.org:acme/app.git", "bitbucket.org", P::Gitlab},
        // "github" outside the host does not count.
        {"https://gitlab.com/github/app.git", "gitlab.com", P::Gitlab},
        {"git@gitlab.com:mirrors/github.git", "gitlab.com", P::Gitlab},
        {"ssh://github@gitlab.com/acme/app", "gitlab.com", P::Gitlab},
        {"https://GitHub.com/acme/app", "GitHub.com", P::Gitlab}, // case-sensitive
        {"/srv/git/github-mirror.git", "", P::Gitlab},
        {"gitlab-host", "gitlab-host", P::Gitlab},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remote_host(c.url), c.host) << c.url;
        EXPECT_EQ(provider(c.url), c.provider) << c.url;
    }
}

TEST(ChangeTime, ReadsRfc3339WithItsOffset) {
    struct Case {
        std::string text;
        std::int64_t millis;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-05-01T10:00:00Z", 1714557600000},
        {"2024-05-01T11:00:00+01:00", 1714557600000},
        {"2024-05-01T05:30:00-04:30", 1714557600000},
        {"2024-05-01T10:00:00.123Z", 1714557600123},
        {"2024-05-01T10:00:00.1239999Z", 1714557600123}, // rounded down
        {"2024-05-01T10:00:00.5+00:00", 1714557600500},
        {"2024-05-01t10:00:00z", 1714557600000},
        {"2024-05-01 10:00:00Z", 1714557600000},
        {"2024-02-29T00:00:00Z", 1709164800000},
        {"1969-12-31T23:59:59.999Z", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rfc3339_millis(c.text), c.millis) << c.text;

    for (std::string bad : {"", "2024-05-01", "2024-05-01T10:00:00", "2024-05-01T10:00Z", "2024-13-01T00:00:00Z",
                            "2023-02-29T00:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T10:00:00+0100",
                            "2024-05-01T10:00:00.Z", "2024-05-01T10:00:00Zjunk", "24-05-01T10:00:00Z",
                            "2024-05-01T10:00:00+25:00"})
        EXPECT_THROW(rfc3339_millis(bad), std::invalid_argument) << bad;
}

TEST(ChangeTime, MergedAndClosedRequestsTakeTheirOwnTime) {
    const std::optional<std::string> merged = "2024-05-02T00:00:00Z", closed = "2024-05-03T00:00:00Z";
    const std::string updated = "2024-05-04T00:00:00Z";
    struct Case {
        S state;
        bool with_times;
        std::int64_t millis;
    };
    const Case cases[] = {
        {S::Merged, true, 1714608000000},  {S::Closed, true, 1714694400000}, {S::Open, true, 1714780800000},
        {S::Draft, true, 1714780800000},   {S::Merged, false, 1714780800000}, {S::Closed, false, 1714780800000},
    };
    for (const auto& c : cases) {
        auto m = c.with_times ? merged : std::nullopt;
        auto cl = c.with_times ? closed : std::nullopt;
        EXPECT_EQ(changed_at(c.state, m, cl, updated), c.millis) << static_cast<int>(c.state) << c.with_times;
    }
}

TEST(GithubOutput, ReadsTheFirstRequest) {
    using pr_testing::gh_answer;
    struct Case {
        std::string output;
        std::optional<dom::PullRequest> expected;
    };
    const std::string url = "https://github.com/acme/app/pull/";
    const Case cases[] = {
        {"[]", std::nullopt},
        {" [ ]\n", std::nullopt},
        {gh_answer(7, "OPEN", false, "2024-05-01T10:00:00Z"), dom::PullRequest{7, url + "7", S::Open, P::Github, 1714557600000}},
        {gh_answer(7, "OPEN", true, "2024-05-01T10:00:00Z"), dom::PullRequest{7, url + "7", S::Draft, P::Github, 1714557600000}},
        {gh_answer(8, "MERGED", true, "2024-05-01T10:00:00Z", "\"2024-05-01T09:00:00Z\""),
         dom::PullRequest{8, url + "8", S::Merged, P::Github, 1714554000000}},
        {gh_answer(8, "MERGED", false, "2024-05-01T10:00:00Z"),
         dom::PullRequest{8, url + "8", S::Merged, P::Github, 1714557600000}},
        {gh_answer(9, "CLOSED", false, "2024-05-01T10:00:00Z", "null", "\"2024-05-01T08:00:00+00:00\""),
         dom::PullRequest{9, url + "9", S::Closed, P::Github, 1714550400000}},
        // Keys in any order, absent times, unknown keys, and only the first of two requests.
        {R"([{"url":"u","number":3,"updatedAt":"2024-05-01T10:00:00Z","state":"OPEN","isDraft":false,"title":"t"},)"
         R"({"url":"other","number":2,"updatedAt":"bad","state":"CLOSED","isDraft":false}])",
         dom::PullRequest{3, "u", S::Open, P::Github, 1714557600000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_github(c.output), c.expected) << c.output;
}

TEST(GithubOutput, RefusesWhatIsNotTheExpectedJson) {
    using pr_testing::gh_answer;
    struct Case {
        std::string output, message;
    };
    const Case cases[] = {
        {gh_answer(1, "open", false, "2024-05-01T10:00:00Z"), "unknown pull request state open"},
        {gh_answer(1, "DRAFT", false, "2024-05-01T10:00:00Z"), "unknown pull request state DRAFT"},
        {R"([{"url":"u","updatedAt":"2024-05-01T10:00:00Z","state":"OPEN","isDraft":false}])", "missing field `number`"},
        {R"([{"number":1,"number":2,"url":"u","updatedAt":"2024-05-01T10:00:00Z","state":"OPEN","isDraft":false}])",
         "duplicate field `number`"},
        {gh_answer(1, "OPEN", false, "yesterday"), "invalid RFC 3339 time \"yesterday\""},
    };
    for (const auto& c : cases)
        EXPECT_NE(failure_of(c.output, true).find(c.message), std::string::npos) << c.output << failure_of(c.output, true);
    for (std::string bad : {"", "{}", "[] []", "[1]", "no", "[[1,\"u\",\"OPEN\",false,null,null,\"2024-05-01T10:00:00Z\"]]"})
        EXPECT_THROW(parse_github(bad), mg_proto::json::Error) << bad;
}

TEST(GitlabOutput, ReadsTheFirstMergeRequest) {
    using pr_testing::glab_answer;
    const std::string url = "https://gitlab.com/acme/app/-/merge_requests/";
    struct Case {
        std::string output;
        std::optional<dom::PullRequest> expected;
    };
    const Case cases[] = {
        {"[]", std::nullopt},
        {glab_answer(4, "opened", false, "2024-05-01T10:00:00.250Z"), dom::PullRequest{4, url + "4", S::Open, P::Gitlab, 1714557600250}},
        {glab_answer(4, "opened", true, "2024-05-01T10:00:00Z"), dom::PullRequest{4, url + "4", S::Draft, P::Gitlab, 1714557600000}},
        {glab_answer(5, "locked", false, "2024-05-01T10:00:00Z"), dom::PullRequest{5, url + "5", S::Open, P::Gitlab, 1714557600000}},
        {glab_answer(6, "merged", true, "2024-05-01T10:00:00Z"), dom::PullRequest{6, url + "6", S::Merged, P::Gitlab, 1714557600000}},
        {R"([{"iid":2,"web_url":"w","state":"closed","draft":false,"closed_at":"2024-05-01T11:00:00+01:00",)"
         R"("merged_at":null,"updated_at":"2024-06-01T00:00:00Z"}])",
         dom::PullRequest{2, "w", S::Closed, P::Gitlab, 1714557600000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_gitlab(c.output), c.expected) << c.output;

    EXPECT_EQ(failure_of(glab_answer(1, "OPEN", false, "2024-05-01T10:00:00Z"), false), "unknown merge request state OPEN");
    EXPECT_NE(failure_of(R"([{"iid":1,"web_url":"w","state":"opened","updated_at":"2024-05-01T10:00:00Z"}])", false)
                  .find("missing field `draft`"),
              std::string::npos);
    // GitHub's keys are not GitLab's.
    EXPECT_NE(failure_of(pr_testing::gh_answer(1, "OPEN", false, "2024-05-01T10:00:00Z"), false).find("missing field `iid`"),
              std::string::npos);
}

} // namespace
} // namespace mgd::pull_requests
