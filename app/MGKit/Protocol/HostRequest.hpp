#pragma once
// The app's requests to a host: a kind's wire name and its parameters, built from the shared
// parameter records of mg_proto. Kinds without parameters are constants; every other kind is
// built with make<K>() from its parameter record, whose fields are the constructor's arguments in
// order (absent optional arguments go out as null). The kinds whose parameters the app builds
// itself have named constructors below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/messages/request.hpp"

namespace mgkit {

using RequestKind = mg_proto::messages::RequestKind;

// Kinds the host serves to other hosts and tools, never built by the app.
constexpr bool isAppRequestKind(RequestKind k) {
    switch (k) {
    case RequestKind::HostLinksList:
    case RequestKind::HostLinkForward:
    case RequestKind::WorkspaceAdopt:
    case RequestKind::ProjectDelegate:
    case RequestKind::PanelCreate:
    case RequestKind::PanelUpdate:
    case RequestKind::PanelPatch:
    case RequestKind::PanelAdopt:
    case RequestKind::PanelEventsTake:
    case RequestKind::InboxSend:
    case RequestKind::SessionShareMedia: return false;
    default: return true;
    }
}

// What the composer knows of an attachment when it announces it.
struct AttachmentUploadInfo {
    std::string name;
    std::string mimeType;
    std::uint64_t size = 0;
    std::optional<mg_proto::domain::MediaSize> videoSize;
};

class HostRequest {
public:
    template <RequestKind K>
        requires(mg_proto::messages::has_params(K) && isAppRequestKind(K))
    static HostRequest make(mg_proto::messages::ParamsOf<K> params) {
        return HostRequest(mg_proto::messages::Request::make<K>(std::move(params)));
    }

#define MGKIT_UNIT_REQUESTS(X)                                                                                         \
    X(hostInfo, HostInfo) X(daemonShutdown, DaemonShutdown) X(pairingCreate, PairingCreate) X(devicesList, DevicesList) \
    X(liveActivityGet, LiveActivityGet) X(projectsList, ProjectsList) X(foldersList, FoldersList)                      \
    X(workspacesList, WorkspacesList) X(sessionsList, SessionsList) X(providersList, ProvidersList)                    \
    X(providersRefresh, ProvidersRefresh) X(claudeAccountsList, ClaudeAccountsList) X(panelsList, PanelsList)          \
    X(schedulesList, SchedulesList) X(inboxList, InboxList) X(inboxMarkAllRead, InboxMarkAllRead)                      \
    X(terminalsList, TerminalsList) X(viewsList, ViewsList) X(preferencesGet, PreferencesGet)                          \
    X(browserControlGet, BrowserControlGet) X(hostSettingsGet, HostSettingsGet) X(hostUpdateCheck, HostUpdateCheck)    \
    X(unityStatesList, UnityStatesList) X(accountExport, AccountExport) X(accountRemove, AccountRemove)                \
    X(accountDelete, AccountDelete) X(friendsGet, FriendsGet) X(peerProjects, PeerProjects)                            \
    X(peerSessions, PeerSessions)
#define MGKIT_UNIT_DECLARE(name, Kind) static const HostRequest name;
    MGKIT_UNIT_REQUESTS(MGKIT_UNIT_DECLARE)
#undef MGKIT_UNIT_DECLARE

    // Kinds whose parameters are more than a copy of the arguments.
    static HostRequest attachmentCreate(std::optional<std::string> sessionId, const AttachmentUploadInfo& upload);
    static HostRequest workspaceCreate(std::string projectId, std::string branch, std::optional<std::string> baseRef);
    static HostRequest workspaceSetOrchestratorRole(std::string workspaceId,
                                                    std::optional<mg_proto::domain::OrchestratorRole> role);
    static HostRequest sessionCreate(std::optional<std::string> workspaceId, std::string agentId,
                                     std::optional<mg_proto::claude_accounts::ChatAccount> account);
    // Only "scheduleId": the host reads the missing origin as none.
    static HostRequest scheduleArchive(std::string scheduleId);
    // Used by the paired-devices operations.
    static HostRequest deviceRevoke(std::string publicKey);
    static HostRequest hostLinkAdd(mg_proto::domain::HostLink link);

    RequestKind kind() const noexcept { return kind_; }
    std::string_view method() const noexcept { return mg_proto::messages::wire_name(kind_); }
    // None for a kind without parameters; otherwise always an object.
    std::optional<JSONValue> params() const;

    // {"id":…,"method":…,"params":…} as UTF-8 JSON; no "params" for a kind without parameters.
    std::string envelope(std::uint64_t id) const;
    void appendEnvelope(std::string& out, std::uint64_t id) const;

private:
    explicit HostRequest(const mg_proto::messages::Request& r);

    RequestKind kind_ = RequestKind::HostInfo;
    std::optional<mg_proto::json::Value> params_;
};

} // namespace mgkit
