/*
 * Covers a workspace's title, the order of lists, changes to its status and the JSON form of a
 * patch. A patch field that is absent means no change, and both the code that applies patches and
 * the code that writes them depend on this. Sorting goes by the computed title, not by a stored
 * field.
 */
#include "mg_proto/domain/workspace.hpp"

#include <algorithm>

namespace mg_proto::domain {

namespace {

// The last component of a path when it is a plain name: separators and "." components are
// passed over; the root, "", "." and a path ending in ".." have none.
std::optional<std::string_view> last_plain_component(std::string_view path) {
    // Each round strips trailing slashes and looks at the last component: "/a/b/./" loses "." in
    // the first round and yields "b" in the second.
    while (!path.empty()) {
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        if (path.empty()) return std::nullopt;
        auto slash = path.rfind('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (last == ".") {
            path.remove_suffix(last.size());
            continue;
        }
        if (last == "..") return std::nullopt;
        return last;
    }
    return std::nullopt;
}

} // namespace

// The branch wins. Without one, the worktree's directory name is used, and the whole path when it
// has no plain last component, as with "/".
std::string Workspace::title() const {
    if (branch) return *branch;
    if (auto last = last_plain_component(worktreePath)) return std::string(*last);
    return worktreePath;
}

void apply_patch(Workspace& ws, const WorkspacePatch& patch) {
    // Two levels of optional: the outer tells whether the patch mentions the status, the inner may
    // be null. A null status changes nothing here.
    if (patch.status && *patch.status) ws.status = **patch.status;
    if (patch.keepInReview) {
        ws.keepInReview = *patch.keepInReview;
        // Runs after the status step so that it sees the new value: a patch with Done and
        // keepInReview true ends in Review.
        if (ws.keepInReview && ws.status == WorkspaceStatus::Done) ws.status = WorkspaceStatus::Review;
    }
    if (patch.tags) ws.tags = *patch.tags;
    if (patch.manualOrder) ws.manualOrder = *patch.manualOrder;
}

void sort_by_title(std::vector<Workspace>& workspaces) {
    // std::string compares as unsigned bytes (char_traits<char>::compare), a prefix first.
    std::vector<std::pair<std::string, Workspace>> keyed;
    keyed.reserve(workspaces.size());
    for (auto& w : workspaces) keyed.emplace_back(w.title(), std::move(w));
    // Stable, so workspaces with equal titles keep their order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    workspaces.clear();
    for (auto& [title, w] : keyed) workspaces.push_back(std::move(w));
}

std::vector<Workspace> orchestrators(const std::vector<Workspace>& project_workspaces) {
    std::vector<Workspace> out;
    for (const auto& w : project_workspaces)
        if (w.orchestratorRole) out.push_back(w);
    sort_by_title(out);
    return out;
}

// Busy outranks unread. Once neither holds, Doing becomes Done, and any other status stays as it
// was.
WorkspaceStatus refreshed_status(WorkspaceStatus current, bool busy, bool unread) {
    if (busy) return WorkspaceStatus::Doing;
    if (unread) return WorkspaceStatus::Review;
    return current == WorkspaceStatus::Doing ? WorkspaceStatus::Done : current;
}

bool leaving_moves_to_done(const Workspace& ws, bool has_unread_or_drafted_chat) {
    return ws.status == WorkspaceStatus::Review && !ws.keepInReview && !has_unread_or_drafted_chat;
}

std::string workspace_scope(std::string_view workspace_id) { return "workspace:" + std::string(workspace_id); }

} // namespace mg_proto::domain

namespace mg_proto::json {

using domain::WorkspacePatch;

// Writes only the fields that are set: keepInReview true and manualOrder 3 give
// {"keepInReview":true,"manualOrder":3}, and an empty patch gives {}. Keys and their order match
// to_value, so a new field belongs in both.
void Codec<WorkspacePatch>::write(std::string& out, const WorkspacePatch& p) {
    out.push_back('{');
    bool first = true;
    auto key = [&](std::string_view k) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, k);
        out.push_back(':');
    };
    if (p.status) {
        key("status");
        // The codec gets the outer optional, so a null status can still be told from an absent
        // one.
        domain::PatchStatusCodec::write(out, p.status);
    }
    if (p.keepInReview) {
        key("keepInReview");
        Codec<bool>::write(out, *p.keepInReview);
    }
    if (p.tags) {
        key("tags");
        Codec<std::vector<std::string>>::write(out, *p.tags);
    }
    if (p.manualOrder) {
        key("manualOrder");
        Codec<std::int64_t>::write(out, *p.manualOrder);
    }
    out.push_back('}');
}

Value Codec<WorkspacePatch>::to_value(const WorkspacePatch& p) {
    Object o;
    if (p.status) o.emplace_back("status", domain::PatchStatusCodec::to_value(p.status));
    if (p.keepInReview) o.emplace_back("keepInReview", Value(*p.keepInReview));
    if (p.tags) o.emplace_back("tags", Codec<std::vector<std::string>>::to_value(*p.tags));
    if (p.manualOrder) o.emplace_back("manualOrder", Value(*p.manualOrder));
    return Value(std::move(o));
}

} // namespace mg_proto::json
