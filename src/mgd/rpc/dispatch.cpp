#include "mgd/rpc/dispatch.hpp"

#include <cstddef>

#include "mg_proto/domain/host.hpp"
#include "mgd/app/app.hpp"
#include "mgd/rpc/connections.hpp"
#include "mgd/rpc/errors.hpp"
#include "mgd/rpc/folders.hpp"
#include "mgd/rpc/host.hpp"
#include "mgd/rpc/interface.hpp"
#include "mgd/rpc/projects.hpp"

namespace mgd::rpc {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using K = RequestKind;

namespace {

ArmTable build_arms() {
    ArmTable t{};
    auto arm = [&t](K kind, Arm a) { t[static_cast<std::size_t>(kind)] = a; };

    // Host, pairing and devices. Still to come: liveActivityGet (live activity).
    arm(K::HostInfo, host::host_info);
    arm(K::DaemonShutdown, host::daemon_shutdown);
    arm(K::PairingCreate, host::pairing_create);
    arm(K::DevicesList, host::devices_list);
    arm(K::DeviceRegisterPush, host::device_register_push);
    arm(K::DeviceRegisterLiveActivity, host::device_register_live_activity);
    arm(K::DeviceRevoke, host::device_revoke);

    // Projects. Still to come: every other project and folder kind.
    arm(K::ProjectsList, projects::projects_list);

    // Workspace files and host folders. Still to come: the attachment kinds.
    arm(K::FileList, folders::file_list);
    arm(K::FileRead, folders::file_read);
    arm(K::DirectoryList, folders::directory_list);
    arm(K::DirectoryCreate, folders::directory_create);

    // Layouts, views, preferences, browser control and host settings. Still to come: the host
    // update kinds.
    arm(K::LayoutGet, interface::layout_get);
    arm(K::LayoutSet, interface::layout_set);
    arm(K::LayoutSelect, interface::layout_select);
    arm(K::ViewsList, interface::views_list);
    arm(K::ViewSave, interface::view_save);
    arm(K::ViewRemove, interface::view_remove);
    arm(K::PreferencesGet, interface::preferences_get);
    arm(K::PreferencesSet, interface::preferences_set);
    arm(K::BrowserControlGet, interface::browser_control_get);
    arm(K::BrowserControlSet, interface::browser_control_set);
    arm(K::HostSettingsGet, interface::host_settings_get);
    arm(K::HostSettingsSet, interface::host_settings_set);

    return t;
}

// A friend's host reaches only the peer kinds, which the friends subsystem answers.
asio::awaitable<Value> handle_friend(Call& call) {
    if (!is_peer_kind(call.request.kind()))
        throw RequestError(friends_may_not_call(call.request.method()));
    throw RequestError(not_available(call.request.method()));
    co_return none();
}

} // namespace

const ArmTable& arms() {
    static const ArmTable table = build_arms();
    return table;
}

bool is_peer_kind(RequestKind kind) {
    switch (kind) {
    case K::PeerProjects:
    case K::PeerSessions:
    case K::PeerAsk:
    case K::PeerCancel:
    case K::PeerJournal: return true;
    default: return false;
    }
}

asio::awaitable<Value> handle(server::AppPtr app, server::ConnectionPtr connection,
                              mg_proto::messages::Request request) {
    connections::track(connection);
    Call call{std::move(app), std::move(connection), std::move(request)};
    if (call.connection->friend_handle)
        co_return co_await handle_friend(call);

    // Checked on every request: a revoked device loses the connections it holds open.
    if (!call.app->store.get_text(store::Table::Devices, call.connection->key))
        throw RequestError(not_paired(call.app->identity.host_name));
    if (is_peer_kind(call.request.kind()))
        throw RequestError(std::string(only_friends_peer));

    Arm arm = arms()[static_cast<std::size_t>(call.request.kind())];
    if (!arm)
        throw RequestError(not_available(call.request.method()));
    co_return co_await arm(call);
}

server::Hooks hooks() {
    server::Hooks h;
    h.dispatch = handle;
    return h;
}

} // namespace mgd::rpc
