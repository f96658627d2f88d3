#pragma once
// A workspace: a project's main checkout or a worktree with its own branch, where chats and
// terminals are opened; with its lane, the partial update clients send, and the delegation reply.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/domain/orchestrator.hpp"
#include "mg_proto/domain/pull_request.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

// The lane of a workspace.
enum class WorkspaceStatus { Doing, Review, Done };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::WorkspaceStatus, "doing", "review", "done");

namespace mg_proto::domain {

struct Workspace {
    std::string id;
    std::string projectId;
    std::optional<std::string> branch;
    std::string worktreePath;
    bool isMain = false;
    WorkspaceStatus status = WorkspaceStatus::Done;
    bool statusIsManual = false; // a status set on purpose, which the derived refresh keeps until a chat asks
    bool keepInReview = false;
    std::vector<std::string> tags;
    std::optional<std::string> folderId;
    std::int64_t manualOrder = 0;
    std::int64_t lastActivityAt = 0;
    std::int64_t createdAt = 0;
    std::optional<std::string> scheduleId;
    std::optional<std::string> orchestratorSessionId;
    std::optional<OrchestratorRole> orchestratorRole;
    std::optional<PullRequest> pullRequest;

    static constexpr std::string_view json_name = "Workspace";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Workspace::id),
                          required("projectId", &Workspace::projectId),
                          optional("branch", &Workspace::branch),
                          required("worktreePath", &Workspace::worktreePath),
                          required("isMain", &Workspace::isMain),
                          required("status", &Workspace::status),
                          defaulted("statusIsManual", &Workspace::statusIsManual, false),
                          lax("keepInReview", &Workspace::keepInReview, false),
                          required("tags", &Workspace::tags),
                          optional("folderId", &Workspace::folderId),
                          required("manualOrder", &Workspace::manualOrder),
                          required("lastActivityAt", &Workspace::lastActivityAt),
                          required("createdAt", &Workspace::createdAt),
                          optional("scheduleId", &Workspace::scheduleId),
                          optional("orchestratorSessionId", &Workspace::orchestratorSessionId),
                          optional("orchestratorRole", &Workspace::orchestratorRole),
                          optional("pullRequest", &Workspace::pullRequest)};
    }

    // Clients neither keep nor write it.
    static constexpr std::array<std::string_view, 1> json_sparse_skips = {"statusIsManual"};

    // The display title: the branch when there is one (even empty), else the last plain
    // component of worktreePath, else the whole path.
    std::string title() const;

    friend bool operator==(const Workspace&, const Workspace&) = default;
};

// The "status" of a patch has three states: std::nullopt (key absent: no change),
// an empty inner optional (null on the wire: no change either) and a lane.
using PatchStatus = std::optional<std::optional<WorkspaceStatus>>;

struct PatchStatusCodec {
    static std::string_view expecting() { return json::Codec<WorkspaceStatus>::expecting(); }
    static void read(const json::Value& v, const json::ReadContext& ctx, PatchStatus& out) {
        if (v.is_null()) {
            out.emplace(std::nullopt);
            return;
        }
        json::Codec<WorkspaceStatus>::read(v, ctx, out.emplace().emplace());
    }
    static void write(std::string& out, const PatchStatus& s) {
        if (s && *s)
            json::Codec<WorkspaceStatus>::write(out, **s);
        else
            out.append("null");
    }
    static json::Value to_value(const PatchStatus& s) {
        return (s && *s) ? json::Codec<WorkspaceStatus>::to_value(**s) : json::Value();
    }
};

// The changes a `workspaceUpdate` asks for. Every field may be left out, in the array form too;
// the writer leaves out the absent ones (see the codec below).
struct WorkspacePatch {
    PatchStatus status;
    std::optional<bool> keepInReview;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::int64_t> manualOrder;

    static constexpr std::string_view json_name = "WorkspacePatch";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{defaulted<PatchStatusCodec>("status", &WorkspacePatch::status),
                          defaulted("keepInReview", &WorkspacePatch::keepInReview),
                          defaulted("tags", &WorkspacePatch::tags),
                          defaulted("manualOrder", &WorkspacePatch::manualOrder)};
    }

    // True when applying the patch first needs the workspace's unread chats marked read.
    bool marks_read() const { return status && *status == WorkspaceStatus::Done; }

    friend bool operator==(const WorkspacePatch&, const WorkspacePatch&) = default;
};

// Applies the record changes of a patch in order: lane, keepInReview (true in "done" moves the
// workspace back to "review"), tags, manualOrder. Marking chats read (`marks_read`), storing,
// announcing and the status refresh are the caller's.
void apply_patch(Workspace& ws, const WorkspacePatch& patch);

// Titles compare by their bytes; equal titles keep their order.
void sort_by_title(std::vector<Workspace>& workspaces);

// The workspaces holding an orchestrator role, in store order, sorted by title.
std::vector<Workspace> orchestrators(const std::vector<Workspace>& project_workspaces);

// The lane the status refresh gives: busy -> doing; unread without busy -> review; else doing
// becomes done and review or done stay.
WorkspaceStatus refreshed_status(WorkspaceStatus current, bool busy, bool unread);

// Whether leaving a workspace moves it from review to done.
bool leaving_moves_to_done(const Workspace& ws, bool has_unread_or_drafted_chat);

// The layout scope of a workspace: "workspace:" and its id.
std::string workspace_scope(std::string_view workspace_id);

} // namespace mg_proto::domain

// A patch is written with only the fields it holds; absent status is left out, explicit none is null.
template <>
struct mg_proto::json::Codec<mg_proto::domain::WorkspacePatch> : mg_proto::json::RecordCodec<mg_proto::domain::WorkspacePatch> {
    static void write(std::string& out, const mg_proto::domain::WorkspacePatch& p);
    static Value to_value(const mg_proto::domain::WorkspacePatch& p);
};
