/*
 * Fixes the host kind at compile time and groups pushes by workspace, or under a shared id when
 * there is none.
 */
#include "mg_proto/domain/host.hpp"

namespace mg_proto::domain {

HostKind build_host_kind() {
#if defined(__APPLE__)
    return HostKind::Mac;
#else
    return HostKind::Server;
#endif
}

std::string push_thread_id(const std::optional<std::string>& workspace_id, PushChat chat) {
    if (workspace_id) return *workspace_id;
    return chat == PushChat::OutsideWorkspace ? "chats" : "friends";
}

} // namespace mg_proto::domain
