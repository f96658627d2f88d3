/*
 * Keeps one grant per friend handle in the store and answers what a friend may reach. Reads fall
 * back to a grant without projects, so an unknown handle has no level for a project, while a write
 * checks everything before it stores and broadcasts.
 */
#include "mgd/friends/access.hpp"

#include "mg_proto/domain/project.hpp"
#include "mgd/app/app.hpp"
#include "mgd/friends/account.hpp"
#include "mgd/friends/list.hpp"

namespace mgd::friends::access {

namespace fr = mg_proto::friends;
using store::Table;

fr::FriendAccess get(app::App& app, std::string_view handle) {
    if (auto stored = app.store.get<fr::FriendAccess>(Table::FriendAccess, handle)) return std::move(*stored);
    return fr::FriendAccess{std::string(handle), {}, fr::RunPolicy::Auto};
}

void set(app::App& app, fr::FriendAccess grant) {
    auto friend_ = friend_named(app, grant.handle);
    for (const auto& p : grant.projects)
        if (!app.store.get_text(Table::Projects, p.projectId)) throw store::NotFound(Table::Projects, p.projectId);
    // Stored under the handle the peer requests look up, so "@bob" and "bob" are one grant.
    grant.handle = friend_.handle;
    app.store.put(Table::FriendAccess, grant.handle, grant);
    emit_state(app);
}

std::optional<fr::AccessLevel> level(app::App& app, std::string_view handle, std::string_view project_id) {
    // The loop binds to a member of the temporary grant, which keeps the whole grant alive until
    // the loop ends.
    for (const auto& p : get(app, handle).projects)
        if (p.projectId == project_id) return p.level;
    return std::nullopt;
}

} // namespace mgd::friends::access
