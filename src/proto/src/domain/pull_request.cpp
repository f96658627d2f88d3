/*
 * Picks the pull request provider for a remote host and renders pull requests as one-line debug
 * text, with the URL quoted as a JSON string.
 */
#include "mg_proto/domain/pull_request.hpp"

namespace mg_proto::domain {

// A match anywhere in the name counts, in lower case only; every other host is taken as Gitlab.
PullRequestProvider provider_for_remote_host(std::string_view host) {
    return host.find("github") != std::string_view::npos ? PullRequestProvider::Github : PullRequestProvider::Gitlab;
}

std::string debug_text(PullRequestState s) {
    // Indexed by the enum's value, so the order must follow PullRequestState.
    static constexpr std::string_view names[] = {"Open", "Draft", "Merged", "Closed"};
    return std::string(names[static_cast<int>(s)]);
}

std::string debug_text(PullRequestProvider p) { return p == PullRequestProvider::Github ? "Github" : "Gitlab"; }

std::string debug_text(const PullRequest& pr) {
    std::string out = "PullRequest { number: " + std::to_string(pr.number) + ", url: ";
    json::write_string(out, pr.url);
    out += ", state: " + debug_text(pr.state) + ", provider: " + debug_text(pr.provider) +
           ", updatedAt: " + std::to_string(pr.updatedAt) + " }";
    return out;
}

} // namespace mg_proto::domain
