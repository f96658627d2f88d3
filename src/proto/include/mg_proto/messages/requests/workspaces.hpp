/*
 * Groups the parameters for creating, adopting, changing, moving and removing workspaces, for
 * their orchestrators, and for reclaiming disk space. A workspace is named by workspaceId once it
 * exists; creating and adopting name the project instead. The json_fields tuples connect key
 * strings with members, so that generic code can read and write the records. Take care with the
 * optional members: in several records none is an instruction of its own, such as removing a role
 * or leaving a folder, and does not mean that the old value stays.
 */
#pragma once
// Parameters of the workspace kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

// A new worktree on a branch; a new branch starts at baseRef, else the default branch.
struct WorkspaceCreate {
    std::string projectId;
    std::string branch;
    // Matters only when the branch is new. None then falls back to the default branch, so a caller
    // who wants another starting point must name it.
    std::optional<std::string> baseRef;
    // The chat can be named right at creation; for a workspace that exists already,
    // WorkspaceOrchestrate does this.
    std::optional<std::string> orchestratorSessionId;

    static constexpr std::string_view json_name = "WorkspaceCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &WorkspaceCreate::projectId), required("branch",
                                  &WorkspaceCreate::branch), optional("baseRef", &WorkspaceCreate::baseRef),
                                  optional("orchestratorSessionId", &WorkspaceCreate::orchestratorSessionId)};
    }
    friend bool operator==(const WorkspaceCreate&, const WorkspaceCreate&) = default;
};

// Makes an existing worktree of the project a workspace.
struct WorkspaceAdopt {
    std::string projectId;
    // Takes the place of the branch in WorkspaceCreate: the worktree is already there, so it is
    // found by its path and no base is needed.
    std::string path;

    static constexpr std::string_view json_name = "WorkspaceAdopt";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &WorkspaceAdopt::projectId), required("path",
                                  &WorkspaceAdopt::path)};
    }
    friend bool operator==(const WorkspaceAdopt&, const WorkspaceAdopt&) = default;
};

struct WorkspaceUpdate {
    std::string workspaceId;
    // Nested under its own key and not spread over the request, so the fields of the patch cannot
    // collide with workspaceId. A new changeable property belongs into carried::WorkspacePatch,
    // and this record stays as it is.
    carried::WorkspacePatch patch;

    static constexpr std::string_view json_name = "WorkspaceUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceUpdate::workspaceId), required("patch",
                                  &WorkspaceUpdate::patch)};
    }
    friend bool operator==(const WorkspaceUpdate&, const WorkspaceUpdate&) = default;
};

// Names the chat that orchestrates a workspace; none: no chat.
struct WorkspaceOrchestrate {
    std::string workspaceId;
    // Since none means no chat, a request without sessionId detaches the present one. There is no
    // way to say "unchanged" here.
    std::optional<std::string> sessionId;

    static constexpr std::string_view json_name = "WorkspaceOrchestrate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceOrchestrate::workspaceId), optional("sessionId",
                                  &WorkspaceOrchestrate::sessionId)};
    }
    friend bool operator==(const WorkspaceOrchestrate&, const WorkspaceOrchestrate&) = default;
};

// Sets or (with none) removes a workspace's orchestrator role.
struct WorkspaceSetOrchestratorRole {
    std::string workspaceId;
    // The whole role is sent or none at all, and none removes it. Code that changes one part of a
    // role must therefore send the other parts again.
    std::optional<carried::OrchestratorRole> role;
    // Independent of role: whether the role is set or removed depends on role alone, and both may
    // be none in one request.
    std::optional<std::string> bySessionId;

    static constexpr std::string_view json_name = "WorkspaceSetOrchestratorRole";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceSetOrchestratorRole::workspaceId), optional("role",
                                  &WorkspaceSetOrchestratorRole::role), optional("bySessionId",
                                  &WorkspaceSetOrchestratorRole::bySessionId)};
    }
    friend bool operator==(const WorkspaceSetOrchestratorRole&, const WorkspaceSetOrchestratorRole&) = default;
};

// Hands a request text to one of a project's orchestrators.
struct ProjectDelegate {
    std::string projectId;
    std::string request;
    std::optional<std::string> to;
    // May be none, so code that handles the request has to cope with one that states no origin.
    std::optional<carried::RequestOrigin> origin;

    static constexpr std::string_view json_name = "ProjectDelegate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // The keys match the member names letter for letter, but only by hand: renaming a member
        // makes the compiler complain about the pointer, not about the string beside it.
        return std::tuple{required("projectId", &ProjectDelegate::projectId), required("request",
                                  &ProjectDelegate::request), optional("to", &ProjectDelegate::to),
                                  optional("origin", &ProjectDelegate::origin)};
    }
    friend bool operator==(const ProjectDelegate&, const ProjectDelegate&) = default;
};

struct WorkspaceRemove {
    std::string workspaceId;
    // Starts as false, so a fresh object does not ask for the worktree to be deleted. The key is
    // required all the same, which makes each sender state the choice openly.
    bool deleteWorktree = false;

    static constexpr std::string_view json_name = "WorkspaceRemove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceRemove::workspaceId), required("deleteWorktree",
                                  &WorkspaceRemove::deleteWorktree)};
    }
    friend bool operator==(const WorkspaceRemove&, const WorkspaceRemove&) = default;
};

// Puts a workspace into a folder of its project; none: outside every folder.
struct WorkspaceMove {
    std::string workspaceId;
    // None is a destination, outside every folder, and so moves the workspace out of the folder it
    // is in. The project is not part of the request, as the folder must be one of the workspace's
    // own project.
    std::optional<std::string> folderId;

    static constexpr std::string_view json_name = "WorkspaceMove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceMove::workspaceId), optional("folderId",
                                  &WorkspaceMove::folderId)};
    }
    friend bool operator==(const WorkspaceMove&, const WorkspaceMove&) = default;
};

struct WorkspacePullRequest {
    std::string workspaceId;
    // A required flag, so each request says whether it wants a refresh; a fresh object says no.
    bool refresh = false;

    static constexpr std::string_view json_name = "WorkspacePullRequest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspacePullRequest::workspaceId), required("refresh",
                                  &WorkspacePullRequest::refresh)};
    }
    friend bool operator==(const WorkspacePullRequest&, const WorkspacePullRequest&) = default;
};

// Reclaims worktree disk space, limited to a workspace and/or a project.
struct WorkspacesReclaim {
    // Both limits may be none, and then neither narrows the work; with both set, both apply. A
    // fresh object therefore has the widest reach.
    std::optional<std::string> workspaceId;
    std::optional<std::string> projectId;
    // The false here is the far-reaching choice, opposite to deleteWorktree in WorkspaceRemove: a
    // default-built request is a real run without limits. Set it to true first when only a trial
    // is wanted.
    bool dryRun = false;

    static constexpr std::string_view json_name = "WorkspacesReclaim";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("workspaceId", &WorkspacesReclaim::workspaceId), optional("projectId",
                                  &WorkspacesReclaim::projectId), required("dryRun", &WorkspacesReclaim::dryRun)};
    }
    friend bool operator==(const WorkspacesReclaim&, const WorkspacesReclaim&) = default;
};

} // namespace mg_proto::messages::requests
