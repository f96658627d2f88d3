#pragma once
// The pull request (GitHub) or merge request (GitLab) found for a workspace's branch.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class PullRequestState { Open, Draft, Merged, Closed };
enum class PullRequestProvider { Github, Gitlab };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::PullRequestState, "open", "draft", "merged", "closed");
MG_JSON_ENUM(mg_proto::domain::PullRequestProvider, "github", "gitlab");

namespace mg_proto::domain {

struct PullRequest {
    std::uint64_t number = 0; // GitHub number, or GitLab iid
    std::string url;
    PullRequestState state = PullRequestState::Open;
    PullRequestProvider provider = PullRequestProvider::Github;
    std::int64_t updatedAt = 0;

    static constexpr std::string_view json_name = "PullRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("number", &PullRequest::number), required("url", &PullRequest::url),
                          required("state", &PullRequest::state), required("provider", &PullRequest::provider),
                          required("updatedAt", &PullRequest::updatedAt)};
    }
    friend bool operator==(const PullRequest&, const PullRequest&) = default;
};

// "github" when the origin remote's host name contains "github", "gitlab" for every other host.
PullRequestProvider provider_for_remote_host(std::string_view host);

// Log form: the value's name, and the record with its fields.
std::string debug_text(PullRequestState s);
std::string debug_text(PullRequestProvider p);
std::string debug_text(const PullRequest& pr);

} // namespace mg_proto::domain
