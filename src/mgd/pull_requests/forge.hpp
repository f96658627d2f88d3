#pragma once
// What the forges' command-line tools print, and which forge a remote belongs to: the readers of
// `gh pr list --json ...` and `glab mr list --output json`, the change time of a request, and the
// host name of a git remote URL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/domain/pull_request.hpp"
#include "mg_proto/json.hpp"

namespace mgd::pull_requests {

// The host of a remote URL: after the first "://" when there is one, then after the first "@"
// when there is one, up to the first ":" or "/".
std::string_view remote_host(std::string_view url);
// GitHub when the host contains "github" (case-sensitive), GitLab for every other host.
mg_proto::domain::PullRequestProvider provider(std::string_view url);

// An RFC 3339 date and time with its offset as milliseconds since the Unix epoch (rounded down).
// Throws std::invalid_argument naming what is wrong.
std::int64_t rfc3339_millis(std::string_view text);

// The time a request last changed: the merge time of a merged one and the close time of a closed
// one when given, else the update time.
std::int64_t changed_at(mg_proto::domain::PullRequestState state, const std::optional<std::string>& merged_at,
                        const std::optional<std::string>& closed_at, const std::string& updated_at);

// The first request of the tool's output; none for an empty array. Throws on anything else
// (mg_proto::json::Error, or std::runtime_error for an unknown state or an unreadable time).
std::optional<mg_proto::domain::PullRequest> parse_github(std::string_view output);
std::optional<mg_proto::domain::PullRequest> parse_gitlab(std::string_view output);

} // namespace mgd::pull_requests
