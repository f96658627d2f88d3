/*
 * Holds a request as a kind and a ready JSON object of its parameters, around which the envelope
 * is written later. A constructor named after a kind gathers its arguments into that kind's
 * parameter record and passes it to `make`, which checks the kind at compile time and lets
 * `paramsValue` walk the record's fields into the object. Two macro lists generate most of the
 * constructors and constants, so such a request is added as one entry. The conversion is done
 * while the request is built; a later envelope reads only the stored object.
 */
#pragma once
// The app's requests to a host: a kind's wire name and its parameters, built from the shared
// parameter records of mg_proto. Kinds without parameters are constants; every other kind is
// built by the constructor named after it (or make<K>() from its parameter record), whose fields are
// the arguments in order. Absent optional arguments go out as null; records inside the parameters
// leave out their absent optional members. A few kinds build their parameters themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/json/sparse.hpp"
#include "mg_proto/messages/request.hpp"

namespace mgkit {

using RequestKind = mg_proto::messages::RequestKind;

// Kinds the host serves to other hosts and tools, never built by the app.
constexpr bool isAppRequestKind(RequestKind k) {
    // Evaluated at compile time in the constraint on `make`, so building one of these kinds fails
    // to compile instead of failing at the host.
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
    // A kind not named above counts as the app's own, so a new one meant only for other hosts or
    // tools has to be added to the list.
    default: return true;
    }
}

// What the composer knows of an attachment when it announces it.
struct AttachmentUploadInfo {
    std::string name;
    std::string mimeType;
    std::uint64_t size = 0;
    // May be empty; `attachmentCreate` then passes the empty optional on to the parameter record.
    std::optional<mg_proto::domain::MediaSize> videoSize;
};

// A request ready to send. `params_` holds a value exactly when the kind has parameters: the
// constructors are private, one checks `has_params` itself and the other is reached through
// `make`, whose constraint demands it. Code that changes the parameters afterwards, such as
// `setParam`, relies on that.
class HostRequest {
public:
    // The kind is a template argument so that the record type follows from it: a record of another
    // kind does not fit `ParamsOf<K>`. `make<RequestKind::PanelCreate>` is rejected by the second
    // condition, and a kind without parameters by the first.
    template <RequestKind K>
        requires(mg_proto::messages::has_params(K) && isAppRequestKind(K))
    static HostRequest make(const mg_proto::messages::ParamsOf<K>& params) {
        // Converts at once and keeps no reference to `params`, so a temporary record is fine.
        return HostRequest(K, paramsValue(params));
    }

// Each entry pairs the constant's name with its RequestKind enumerator. The list is expanded
// twice, here for the declarations and in the source file for the definitions, so the two stay in
// step; that is why this macro is left defined while the helper that declares is removed after
// use.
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
// Only a declaration: HostRequest is still incomplete inside its own body, so a static member of
// that type has to be defined outside it.
#define MGKIT_UNIT_DECLARE(name, Kind) static const HostRequest name;
    MGKIT_UNIT_REQUESTS(MGKIT_UNIT_DECLARE)
#undef MGKIT_UNIT_DECLARE

    // One constructor per kind with parameters, named after it; the arguments are the fields of
    // its parameter record in order: HostRequest::projectRename("p1", std::nullopt).
#define MGKIT_PARAM_REQUESTS(X) \
    X(providerSet, ProviderSet) X(providerReset, ProviderReset) X(providerInstall, ProviderInstall) \
    X(deviceRegisterPush, DeviceRegisterPush) X(deviceRegisterLiveActivity, DeviceRegisterLiveActivity) X(projectAdd, ProjectAdd) \
    X(projectRemove, ProjectRemove) X(projectMove, ProjectMove) X(projectPin, ProjectPin) \
    X(projectRename, ProjectRename) X(projectSetEmoji, ProjectSetEmoji) X(projectAutoEmoji, ProjectAutoEmoji) \
    X(projectsImport, ProjectsImport) X(projectSetCloneFolders, ProjectSetCloneFolders) X(projectBranches, ProjectBranches) \
    X(workspaceUpdate, WorkspaceUpdate) X(workspaceOrchestrate, WorkspaceOrchestrate) X(workspaceRemove, WorkspaceRemove) \
    X(workspaceMarkRead, WorkspaceMarkRead) X(sessionMarkRead, SessionMarkRead) X(sessionMarkUnread, SessionMarkUnread) \
    X(workspaceMove, WorkspaceMove) X(workspaceLeave, WorkspaceLeave) X(workspacePullRequest, WorkspacePullRequest) \
    X(workspacesReclaim, WorkspacesReclaim) X(folderCreate, FolderCreate) X(folderRename, FolderRename) \
    X(folderMove, FolderMove) X(folderRemove, FolderRemove) X(panelEventsSend, PanelEventsSend) \
    X(panelEventDiscard, PanelEventDiscard) X(panelPin, PanelPin) X(panelGlance, PanelGlance) \
    X(panelSetScope, PanelSetScope) X(panelRemove, PanelRemove) X(panelAct, PanelAct) \
    X(panelWebReload, PanelWebReload) X(panelWebRead, PanelWebRead) X(scheduleCreate, ScheduleCreate) \
    X(scheduleUpdate, ScheduleUpdate) X(scheduleDelete, ScheduleDelete) X(scheduleRunNow, ScheduleRunNow) \
    X(scheduleCheckTest, ScheduleCheckTest) X(scheduleCheckSeen, ScheduleCheckSeen) X(scheduleMarkRunsRead, ScheduleMarkRunsRead) \
    X(sessionPromote, SessionPromote) X(inboxMarkRead, InboxMarkRead) X(inboxMarkUnread, InboxMarkUnread) \
    X(inboxRemove, InboxRemove) X(sessionMove, SessionMove) X(sessionFork, SessionFork) \
    X(sessionClearFork, SessionClearFork) X(sessionSetDraft, SessionSetDraft) X(sessionPrompt, SessionPrompt) \
    X(sessionCancel, SessionCancel) X(sessionSetMode, SessionSetMode) X(sessionSetAccount, SessionSetAccount) \
    X(sessionSetLimitRetry, SessionSetLimitRetry) X(sessionSetOrchestrator, SessionSetOrchestrator) X(claudeAccountAdd, ClaudeAccountAdd) \
    X(claudeAccountLogin, ClaudeAccountLogin) X(claudeAccountMove, ClaudeAccountMove) X(claudeAccountRemove, ClaudeAccountRemove) \
    X(sessionSetConfig, SessionSetConfig) X(sessionCancelSubagent, SessionCancelSubagent) X(sessionStopBackgroundTask, SessionStopBackgroundTask) \
    X(sessionArchive, SessionArchive) X(sessionRemove, SessionRemove) X(sessionCommands, SessionCommands) \
    X(agentCommands, AgentCommands) X(sessionJournal, SessionJournal) X(chatSearch, ChatSearch) \
    X(sessionsViewing, SessionsViewing) X(sessionAlarmCancel, SessionAlarmCancel) X(sessionAnswer, SessionAnswer) \
    X(terminalCreate, TerminalCreate) X(terminalInput, TerminalInput) X(terminalKeys, TerminalKeys) \
    X(terminalRead, TerminalRead) X(terminalWait, TerminalWait) X(terminalAsk, TerminalAsk) \
    X(terminalAttach, TerminalAttach) X(terminalDetach, TerminalDetach) X(terminalResize, TerminalResize) \
    X(terminalClose, TerminalClose) X(attachmentReceived, AttachmentReceived) X(attachmentDelete, AttachmentDelete) \
    X(attachmentGet, AttachmentGet) X(workspaceChanges, WorkspaceChanges) X(fileList, FileList) \
    X(fileRead, FileRead) X(directoryList, DirectoryList) X(directoryCreate, DirectoryCreate) \
    X(attachmentRead, AttachmentRead) X(layoutGet, LayoutGet) X(layoutSet, LayoutSet) \
    X(layoutSelect, LayoutSelect) X(viewSave, ViewSave) X(viewRemove, ViewRemove) \
    X(preferencesSet, PreferencesSet) X(browserControlSet, BrowserControlSet) X(hostSettingsSet, HostSettingsSet) \
    X(hostUpdateInstall, HostUpdateInstall) X(accountCreate, AccountCreate) X(accountImport, AccountImport) \
    X(friendSearch, FriendSearch) X(friendAdd, FriendAdd) X(friendInvite, FriendInvite) \
    X(friendRespond, FriendRespond) X(friendInviteAccept, FriendInviteAccept) X(friendRemove, FriendRemove) \
    X(friendAccessSet, FriendAccessSet) X(friendProjects, FriendProjects) X(friendChatStart, FriendChatStart) \
    X(friendChatSend, FriendChatSend) X(friendChatCancel, FriendChatCancel) X(friendChatJournal, FriendChatJournal) \
    X(friendChatRemove, FriendChatRemove) X(friendPromptApprove, FriendPromptApprove) X(friendPromptDecline, FriendPromptDecline) \
    X(peerAsk, PeerAsk) X(peerCancel, PeerCancel) X(peerJournal, PeerJournal) \
    X(unityOpen, UnityOpen) X(unityQuit, UnityQuit) X(unitySetPlayMode, UnitySetPlayMode)
#define MGKIT_PARAM_DECLARE(name, Kind)                                                                                \
    template <class... Args>                                                                                           \
    static HostRequest name(Args&&... args) {                                                                          \
        return make<RequestKind::Kind>(mg_proto::messages::ParamsOf<RequestKind::Kind>(std::forward<Args>(args)...)); \
    }
    MGKIT_PARAM_REQUESTS(MGKIT_PARAM_DECLARE)
#undef MGKIT_PARAM_DECLARE

    // Kinds whose parameters are more than a copy of the arguments.
    static HostRequest attachmentCreate(std::optional<std::string> sessionId, const AttachmentUploadInfo& upload);
    static HostRequest workspaceCreate(std::string projectId, std::string branch, std::optional<std::string> baseRef);
    // With no role given, the `role` member stays as `make` wrote it; with one, all four of its
    // members are written, null where a text is absent.
    static HostRequest workspaceSetOrchestratorRole(std::string workspaceId,
                                                    std::optional<mg_proto::domain::OrchestratorRole> role);
    // Two different absences: no `account` leaves the member as `make` wrote it, while an account
    // whose id is empty is sent as an object holding a null id.
    static HostRequest sessionCreate(std::optional<std::string> workspaceId, std::string agentId,
                                     std::optional<mg_proto::claude_accounts::ChatAccount> account);
    // Only "scheduleId": the host reads the missing origin as none.
    static HostRequest scheduleArchive(std::string scheduleId);
    // Used by the paired-devices operations.
    static HostRequest deviceRevoke(std::string publicKey);
    static HostRequest hostLinkAdd(mg_proto::domain::HostLink link);

    RequestKind kind() const noexcept { return kind_; }
    // Looked up from the kind at each call, so name and kind cannot disagree.
    std::string_view method() const noexcept { return mg_proto::messages::wire_name(kind_); }
    // None for a kind without parameters; otherwise always an object.
    std::optional<JSONValue> params() const;

    // {"id":…,"method":…,"params":…} as UTF-8 JSON; no "params" for a kind without parameters.
    std::string envelope(std::uint64_t id) const;
    // Adds to the end of `out` and keeps what is already there, so a caller can put bytes of its
    // own in front; `envelope` is the same on an empty string.
    void appendEnvelope(std::string& out, std::uint64_t id) const;

    // A parameter record as the host reads it: an absent optional argument is written as null,
    // while a record inside it takes its own form, which leaves out optional members that hold none.
    template <class P>
    static mg_proto::json::Value paramsValue(const P& params) {
        namespace json = mg_proto::json;
        // Members keep the order of the record's field list, since each is added at the end.
        json::Object o;
        // `fields()` gives a tuple of field descriptions, each with a key, a member pointer and a
        // codec. `std::apply` spreads it, and the fold over the comma runs the inner lambda once
        // per field, from left to right.
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using F = std::remove_cvref_t<decltype(f)>;
                        using M = typename F::Member;
                        // Bound by reference through the member pointer, so a large text or list
                        // is not copied just to be looked at.
                        const auto& m = params.*(f.member);
                        // The return leaves only the lambda of this one field, so its key is
                        // missing and the walk goes on with the next. The test is compiled only
                        // for fields declared as Omitted; others need not convert to bool.
                        if constexpr (F::presence == json::Presence::Omitted)
                            if (!m) return;
                        // A field with the standard codec takes the sparse form, one with a codec
                        // of its own is written by that codec. The sparse form is why
                        // `sessionCreate` spells out its account: an inner record with an empty
                        // `accountId` would lose the key here, while the host is to see it as
                        // null.
                        if constexpr (std::is_same_v<typename F::FieldCodec, json::Codec<M>>)
                            o.emplace_back(std::string(f.key), json::to_sparse_value(m));
                        else
                            o.emplace_back(std::string(f.key), F::FieldCodec::to_value(m));
                    }(),
                    ...);
            },
            json::RecordCodec<P>::fields());
        // An object even when every field was left out, which `setParam` and `scheduleArchive`
        // need when they go through its members.
        return json::Value(std::move(o));
    }

private:
    // For the constants: takes the kind from the shared request and leaves `params_` empty when
    // that kind has none.
    explicit HostRequest(const mg_proto::messages::Request& r);
    // Does not check that `params` fits `kind`; `make` is what pairs them.
    HostRequest(RequestKind kind, mg_proto::json::Value params) : kind_(kind), params_(std::move(params)) {}
    // Replaces the value of a member that is already there; a key the object lacks is not added,
    // and nothing reports it.
    static void setParam(HostRequest& r, std::string_view key, mg_proto::json::Value value);

    // The initial value is not seen in a finished request, as both constructors set the kind.
    RequestKind kind_ = RequestKind::HostInfo;
    // Empty means the envelope has no "params" key at all, which differs from an object without
    // members: that one is written.
    std::optional<mg_proto::json::Value> params_;
};

} // namespace mgkit
