/*
 * Expands one list macro repeatedly to get an enum, tables indexed by that enum, a compile-time
 * map from kind to parameter record, and the cases of a visitor. Request ties these together at
 * run time: make<K> stores a record under its tag, and params<K>, params_if<K> and visit turn the
 * untyped pointer back into the record that the tag stands for. This works only while tag and
 * pointer change together, since the tag is the sole trace of the record's type. The records are
 * merely declared here, so code that builds one or reads its fields needs the header that defines
 * it.
 */
#pragma once
// The closed list of request kinds and the `Request` value that holds one of them.
//
// Each line of MG_REQUEST_KINDS is one kind, in wire order: its member name (the enumerator of
// `RequestKind` and the name refusals use after "Request::"), its wire name (the text of
// "method") and its parameter record in `mg_proto::messages::requests` (`NoParams` for a kind
// without parameters). Adding a kind is adding one line here; the readers, writers and copy
// operations are generated from the list.
//
// A `Request` owns its parameter record on the heap behind a kind tag instead of being a
// std::variant: g++ needs most of a minute to instantiate the copy of a 173-way variant in every
// translation unit that copies one, while this form keeps all per-kind code in one source file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "mg_proto/json/codec.hpp"

// clang-format off
#define MG_REQUEST_KINDS(X)                                                                                            \
    X(HostInfo, hostInfo, NoParams)                                                                                    \
    X(ProvidersList, providersList, NoParams)                                                                          \
    X(ProvidersRefresh, providersRefresh, NoParams)                                                                    \
    X(ProviderSet, providerSet, ProviderSet)                                                                           \
    X(ProviderReset, providerReset, ProviderRef)                                                                       \
    X(ProviderInstall, providerInstall, ProviderInstall)                                                               \
    X(DaemonShutdown, daemonShutdown, NoParams)                                                                        \
    X(PairingCreate, pairingCreate, NoParams)                                                                          \
    X(DevicesList, devicesList, NoParams)                                                                              \
    X(DeviceRegisterPush, deviceRegisterPush, DeviceRegisterPush)                                                      \
    X(DeviceRegisterLiveActivity, deviceRegisterLiveActivity, DeviceRegisterLiveActivity)                              \
    X(LiveActivityGet, liveActivityGet, NoParams)                                                                      \
    X(DeviceRevoke, deviceRevoke, DeviceRevoke)                                                                        \
    X(HostLinkAdd, hostLinkAdd, HostLinkAdd)                                                                           \
    X(HostLinksList, hostLinksList, NoParams)                                                                          \
    X(HostLinkForward, hostLinkForward, HostLinkForward)                                                               \
    X(ProjectsList, projectsList, NoParams)                                                                            \
    X(ProjectAdd, projectAdd, ProjectAdd)                                                                              \
    X(ProjectRemove, projectRemove, ProjectRef)                                                                        \
    X(ProjectMove, projectMove, ProjectMove)                                                                           \
    X(ProjectPin, projectPin, ProjectPin)                                                                              \
    X(ProjectRename, projectRename, ProjectRename)                                                                     \
    X(ProjectSetEmoji, projectSetEmoji, ProjectSetEmoji)                                                               \
    X(ProjectAutoEmoji, projectAutoEmoji, ProjectRef)                                                                  \
    X(ProjectsImport, projectsImport, ProjectsImport)                                                                  \
    X(ProjectSetCloneFolders, projectSetCloneFolders, ProjectSetCloneFolders)                                          \
    X(ProjectBranches, projectBranches, ProjectRef)                                                                    \
    X(WorkspacesList, workspacesList, NoParams)                                                                        \
    X(WorkspaceCreate, workspaceCreate, WorkspaceCreate)                                                               \
    X(WorkspaceAdopt, workspaceAdopt, WorkspaceAdopt)                                                                  \
    X(WorkspaceUpdate, workspaceUpdate, WorkspaceUpdate)                                                               \
    X(WorkspaceOrchestrate, workspaceOrchestrate, WorkspaceOrchestrate)                                                \
    X(WorkspaceSetOrchestratorRole, workspaceSetOrchestratorRole, WorkspaceSetOrchestratorRole)                        \
    X(ProjectDelegate, projectDelegate, ProjectDelegate)                                                               \
    X(WorkspaceRemove, workspaceRemove, WorkspaceRemove)                                                               \
    X(WorkspaceMarkRead, workspaceMarkRead, WorkspaceRef)                                                              \
    X(SessionMarkRead, sessionMarkRead, SessionRef)                                                                    \
    X(SessionMarkUnread, sessionMarkUnread, SessionRef)                                                                \
    X(WorkspaceMove, workspaceMove, WorkspaceMove)                                                                     \
    X(WorkspaceLeave, workspaceLeave, WorkspaceRef)                                                                    \
    X(WorkspacePullRequest, workspacePullRequest, WorkspacePullRequest)                                                \
    X(WorkspacesReclaim, workspacesReclaim, WorkspacesReclaim)                                                         \
    X(FoldersList, foldersList, NoParams)                                                                              \
    X(FolderCreate, folderCreate, FolderCreate)                                                                        \
    X(FolderRename, folderRename, FolderRename)                                                                        \
    X(FolderMove, folderMove, FolderMove)                                                                              \
    X(FolderRemove, folderRemove, FolderRef)                                                                           \
    X(PanelsList, panelsList, NoParams)                                                                                \
    X(PanelCreate, panelCreate, PanelCreate)                                                                           \
    X(PanelUpdate, panelUpdate, PanelUpdate)                                                                           \
    X(PanelPatch, panelPatch, PanelPatch)                                                                              \
    X(PanelAdopt, panelAdopt, PanelAdopt)                                                                              \
    X(PanelEventsTake, panelEventsTake, PanelRef)                                                                      \
    X(PanelEventsSend, panelEventsSend, PanelRef)                                                                      \
    X(PanelEventDiscard, panelEventDiscard, PanelEventDiscard)                                                         \
    X(PanelPin, panelPin, PanelPin)                                                                                    \
    X(PanelGlance, panelGlance, PanelGlance)                                                                           \
    X(PanelSetScope, panelSetScope, PanelSetScope)                                                                     \
    X(PanelRemove, panelRemove, PanelRef)                                                                              \
    X(PanelAct, panelAct, PanelAct)                                                                                    \
    X(PanelWebReload, panelWebReload, PanelWebReload)                                                                  \
    X(PanelWebRead, panelWebRead, PanelWebRead)                                                                        \
    X(SchedulesList, schedulesList, NoParams)                                                                          \
    X(ScheduleCreate, scheduleCreate, ScheduleCreate)                                                                  \
    X(ScheduleUpdate, scheduleUpdate, ScheduleUpdate)                                                                  \
    X(ScheduleArchive, scheduleArchive, ScheduleArchive)                                                               \
    X(ScheduleDelete, scheduleDelete, ScheduleRef)                                                                     \
    X(ScheduleRunNow, scheduleRunNow, ScheduleRunNow)                                                                  \
    X(ScheduleCheckTest, scheduleCheckTest, ScheduleCheckTest)                                                         \
    X(ScheduleCheckSeen, scheduleCheckSeen, ScheduleRef)                                                               \
    X(ScheduleMarkRunsRead, scheduleMarkRunsRead, ScheduleMarkRunsRead)                                                \
    X(SessionPromote, sessionPromote, SessionRef)                                                                      \
    X(InboxList, inboxList, NoParams)                                                                                  \
    X(InboxSend, inboxSend, InboxSend)                                                                                 \
    X(InboxMarkRead, inboxMarkRead, MessageRef)                                                                        \
    X(InboxMarkUnread, inboxMarkUnread, MessageRef)                                                                    \
    X(InboxMarkAllRead, inboxMarkAllRead, NoParams)                                                                    \
    X(InboxRemove, inboxRemove, MessageRef)                                                                            \
    X(SessionsList, sessionsList, NoParams)                                                                            \
    X(SessionCreate, sessionCreate, SessionCreate)                                                                     \
    X(SessionMove, sessionMove, SessionMove)                                                                           \
    X(SessionFork, sessionFork, SessionFork)                                                                           \
    X(SessionClearFork, sessionClearFork, SessionRef)                                                                  \
    X(SessionSetDraft, sessionSetDraft, SessionSetDraft)                                                               \
    X(SessionPrompt, sessionPrompt, SessionPrompt)                                                                     \
    X(SessionCancel, sessionCancel, SessionRef)                                                                        \
    X(SessionSetMode, sessionSetMode, SessionSetMode)                                                                  \
    X(SessionSetAccount, sessionSetAccount, SessionSetAccount)                                                         \
    X(SessionSetLimitRetry, sessionSetLimitRetry, SessionFlag)                                                         \
    X(SessionSetOrchestrator, sessionSetOrchestrator, SessionFlag)                                                     \
    X(ClaudeAccountsList, claudeAccountsList, NoParams)                                                                \
    X(ClaudeAccountAdd, claudeAccountAdd, ClaudeAccountAdd)                                                            \
    X(ClaudeAccountLogin, claudeAccountLogin, ClaudeAccountLogin)                                                      \
    X(ClaudeAccountMove, claudeAccountMove, ClaudeAccountMove)                                                         \
    X(ClaudeAccountRemove, claudeAccountRemove, ClaudeAccountRemove)                                                   \
    X(SessionSetConfig, sessionSetConfig, SessionSetConfig)                                                            \
    X(SessionCancelSubagent, sessionCancelSubagent, SessionCancelSubagent)                                             \
    X(SessionStopBackgroundTask, sessionStopBackgroundTask, SessionStopBackgroundTask)                                 \
    X(SessionArchive, sessionArchive, SessionRef)                                                                      \
    X(SessionRemove, sessionRemove, SessionRef)                                                                        \
    X(SessionCommands, sessionCommands, SessionRef)                                                                    \
    X(AgentCommands, agentCommands, AgentCommands)                                                                     \
    X(SessionShareMedia, sessionShareMedia, SessionShareMedia)                                                         \
    X(SessionJournal, sessionJournal, SessionPage)                                                                     \
    X(ChatSearch, chatSearch, ChatSearch)                                                                              \
    X(SessionsViewing, sessionsViewing, SessionsViewing)                                                               \
    X(SessionAlarmCancel, sessionAlarmCancel, SessionAlarmCancel)                                                      \
    X(SessionAnswer, sessionAnswer, SessionAnswer)                                                                     \
    X(TerminalsList, terminalsList, NoParams)                                                                          \
    X(TerminalCreate, terminalCreate, TerminalCreate)                                                                  \
    X(TerminalInput, terminalInput, TerminalInput)                                                                     \
    X(TerminalKeys, terminalKeys, TerminalKeys)                                                                        \
    X(TerminalRead, terminalRead, TerminalRead)                                                                        \
    X(TerminalWait, terminalWait, TerminalWait)                                                                        \
    X(TerminalAsk, terminalAsk, TerminalAsk)                                                                           \
    X(TerminalAttach, terminalAttach, TerminalAttach)                                                                  \
    X(TerminalDetach, terminalDetach, TerminalRef)                                                                     \
    X(TerminalResize, terminalResize, TerminalResize)                                                                  \
    X(TerminalClose, terminalClose, TerminalRef)                                                                       \
    X(AttachmentCreate, attachmentCreate, AttachmentCreate)                                                            \
    X(AttachmentReceived, attachmentReceived, AttachmentRef)                                                           \
    X(AttachmentDelete, attachmentDelete, AttachmentRef)                                                               \
    X(AttachmentGet, attachmentGet, AttachmentRef)                                                                     \
    X(WorkspaceChanges, workspaceChanges, WorkspaceRef)                                                                \
    X(FileList, fileList, FileList)                                                                                    \
    X(FileRead, fileRead, FileRead)                                                                                    \
    X(DirectoryList, directoryList, DirectoryList)                                                                     \
    X(DirectoryCreate, directoryCreate, DirectoryCreate)                                                               \
    X(AttachmentRead, attachmentRead, AttachmentRead)                                                                  \
    X(LayoutGet, layoutGet, LayoutGet)                                                                                 \
    X(LayoutSet, layoutSet, LayoutSet)                                                                                 \
    X(LayoutSelect, layoutSelect, LayoutSelect)                                                                        \
    X(ViewsList, viewsList, NoParams)                                                                                  \
    X(ViewSave, viewSave, ViewSave)                                                                                    \
    X(ViewRemove, viewRemove, ViewRemove)                                                                              \
    X(PreferencesGet, preferencesGet, NoParams)                                                                        \
    X(PreferencesSet, preferencesSet, PreferencesSet)                                                                  \
    X(BrowserControlGet, browserControlGet, NoParams)                                                                  \
    X(BrowserControlSet, browserControlSet, BrowserControlSet)                                                         \
    X(HostSettingsGet, hostSettingsGet, NoParams)                                                                      \
    X(HostSettingsSet, hostSettingsSet, HostSettingsSet)                                                               \
    X(HostUpdateCheck, hostUpdateCheck, NoParams)                                                                      \
    X(HostUpdateInstall, hostUpdateInstall, HostUpdateInstall)                                                         \
    X(AccountCreate, accountCreate, AccountCreate)                                                                     \
    X(AccountExport, accountExport, NoParams)                                                                          \
    X(AccountImport, accountImport, AccountImport)                                                                     \
    X(AccountRemove, accountRemove, NoParams)                                                                          \
    X(AccountDelete, accountDelete, NoParams)                                                                          \
    X(FriendsGet, friendsGet, NoParams)                                                                                \
    X(FriendSearch, friendSearch, FriendSearch)                                                                        \
    X(FriendAdd, friendAdd, FriendRef)                                                                                 \
    X(FriendInvite, friendInvite, FriendInvite)                                                                        \
    X(FriendRespond, friendRespond, FriendRespond)                                                                     \
    X(FriendInviteAccept, friendInviteAccept, FriendInviteAccept)                                                      \
    X(FriendRemove, friendRemove, FriendRef)                                                                           \
    X(FriendAccessSet, friendAccessSet, FriendAccessSet)                                                               \
    X(FriendProjects, friendProjects, FriendRef)                                                                       \
    X(FriendChatStart, friendChatStart, FriendChatStart)                                                               \
    X(FriendChatSend, friendChatSend, FriendChatSend)                                                                  \
    X(FriendChatCancel, friendChatCancel, SessionRef)                                                                  \
    X(FriendChatJournal, friendChatJournal, SessionPage)                                                               \
    X(FriendChatRemove, friendChatRemove, SessionRef)                                                                  \
    X(FriendPromptApprove, friendPromptApprove, PromptRef)                                                             \
    X(FriendPromptDecline, friendPromptDecline, PromptRef)                                                             \
    X(PeerProjects, peerProjects, NoParams)                                                                            \
    X(PeerSessions, peerSessions, NoParams)                                                                            \
    X(PeerAsk, peerAsk, PeerAsk)                                                                                       \
    X(PeerCancel, peerCancel, SessionRef)                                                                              \
    X(PeerJournal, peerJournal, SessionPage)                                                                           \
    X(UnityStatesList, unityStatesList, NoParams)                                                                      \
    X(UnityOpen, unityOpen, WorkspaceRef)                                                                              \
    X(UnityQuit, unityQuit, WorkspaceRef)                                                                              \
    X(UnitySetPlayMode, unitySetPlayMode, UnitySetPlayMode)
// clang-format on

namespace mg_proto::messages {

namespace requests {
// The parameter records, declared by family under messages/requests/.
#define MG_REQUEST_DECLARE(Member, wire, Record) struct Record;
// Declares the records without their members, which is enough for the pointers, references and
// type comparisons below and keeps the family headers out of this one. Records used by several
// kinds, such as ProjectRef for ProjectRemove, ProjectAutoEmoji and ProjectBranches, are declared
// more than once, which C++ allows.
MG_REQUEST_KINDS(MG_REQUEST_DECLARE)
#undef MG_REQUEST_DECLARE

// The "parameters" of a kind that has none.
struct NoParams {
    // With no members to differ in, two NoParams are always equal. The struct has to be complete
    // in this header, because visit creates an object of it.
    friend bool operator==(const NoParams&, const NoParams&) = default;
};
} // namespace requests

// Enumerators count up from 0 in list order: HostInfo is 0, ProviderSet 3, ProjectAdd 17. The
// nested array form of a request accepts this index in place of the name, so a line put in the
// middle or moved changes what the later numbers mean to the other side; a line added at the end
// leaves them alone. One byte has room for 256 kinds, and the list has 173.
enum class RequestKind : std::uint8_t {
#define MG_REQUEST_ENUMERATOR(Member, wire, Record) Member,
    // Each line becomes "Member,", and the comma left after the last one is legal in an enum, as
    // it is in the braces of the tables below.
    MG_REQUEST_KINDS(MG_REQUEST_ENUMERATOR)
#undef MG_REQUEST_ENUMERATOR
};

// Expands to 0 +1 +1 ..., one +1 for each line of the list, which gives 173. The tables take their
// size from it, so they grow with the list without a number to keep up by hand.
inline constexpr std::size_t request_kind_count = 0
#define MG_REQUEST_COUNT(Member, wire, Record) +1
    MG_REQUEST_KINDS(MG_REQUEST_COUNT)
#undef MG_REQUEST_COUNT
    ;

// The wire names ("method"), in kind order.
inline constexpr std::array<std::string_view, request_kind_count> request_wire_names{
#define MG_REQUEST_WIRE(Member, wire, Record) std::string_view(#wire),
    MG_REQUEST_KINDS(MG_REQUEST_WIRE)
#undef MG_REQUEST_WIRE
};

// The member names ("ProjectAdd"), in kind order.
inline constexpr std::array<std::string_view, request_kind_count> request_member_names{
#define MG_REQUEST_MEMBER(Member, wire, Record) std::string_view(#Member),
    MG_REQUEST_KINDS(MG_REQUEST_MEMBER)
#undef MG_REQUEST_MEMBER
};

// Derived from the list rather than kept by hand: a line whose record is NoParams gives false, any
// other gives true. HostInfo at 0 is false, ProviderSet at 3 is true. std::is_same_v works on
// types that are only declared, so no record needs to be complete.
inline constexpr std::array<bool, request_kind_count> request_kind_has_params{
#define MG_REQUEST_HAS_PARAMS(Member, wire, Record) !std::is_same_v<requests::Record, requests::NoParams>,
    MG_REQUEST_KINDS(MG_REQUEST_HAS_PARAMS)
#undef MG_REQUEST_HAS_PARAMS
};

// The cast is needed because a scoped enum does not turn into an index by itself. For ProjectAdd
// it gives 17, and entry 17 is "projectAdd". There is no range check, so a number from outside
// must be checked against request_kind_count before it is made into a RequestKind.
constexpr std::string_view wire_name(RequestKind k) { return request_wire_names[static_cast<std::size_t>(k)]; }
// Gives the capitalised form, "ProjectAdd" where wire_name gives "projectAdd". The two are
// separate columns of the list, so neither is computed from the other.
constexpr std::string_view member_name(RequestKind k) { return request_member_names[static_cast<std::size_t>(k)]; }
// Has to be constexpr: the requires clauses of make, params and params_if and the if constexpr in
// visit evaluate it at compile time.
constexpr bool has_params(RequestKind k) { return request_kind_has_params[static_cast<std::size_t>(k)]; }

// Kinds whose parameters may carry secrets (the relay account and its key, a friend invitation's
// token): refusals of their parameters are logged without the offending value.
constexpr bool has_secret_params(RequestKind k) {
    // Written by hand, unlike the tables above, so the list macro does not keep it up to date.
    switch (k) {
    case RequestKind::AccountCreate:
    // This kind, AccountRemove and AccountDelete have NoParams in the list, so a true result here
    // does not mean that has_params is true as well.
    case RequestKind::AccountExport:
    case RequestKind::AccountImport:
    case RequestKind::AccountRemove:
    case RequestKind::AccountDelete:
    case RequestKind::FriendInviteAccept: return true;
    // A newly added kind lands here and counts as not secret. If its parameters hold a key or a
    // token, it needs its own case above, or refusals of them are logged in full.
    default: return false;
    }
}

// Declared but never defined in general, so asking for the record of a value that is not in the
// list stops the compilation instead of giving some default type.
template <RequestKind K>
struct RequestParams;
// Produces one full specialisation per line, for example RequestParams<RequestKind::ProjectRemove>
// with type = requests::ProjectRef. Several kinds may map to the same record, so the map cannot be
// turned round to get a kind from a record.
#define MG_REQUEST_PARAMS(Member, wire, Record)                                                                         \
    template <>                                                                                                        \
    struct RequestParams<RequestKind::Member> {                                                                        \
        using type = requests::Record;                                                                                 \
    };
// Expanded at namespace scope, because these are specialisations of the template just above, and
// ahead of Request, whose member templates name ParamsOf<K> in their signatures.
MG_REQUEST_KINDS(MG_REQUEST_PARAMS)
#undef MG_REQUEST_PARAMS

// The parameter record of kind K (`requests::NoParams` for a kind without parameters).
template <RequestKind K>
using ParamsOf = typename RequestParams<K>::type;

// Turns a kind into a type, so that a generic callable given to visit can read it back as a
// constant, as in decltype(tag)::value, and use it as a template argument. The record type would
// not do for this: SessionCancel and SessionArchive both come with a SessionRef.
template <RequestKind K>
using KindConstant = std::integral_constant<RequestKind, K>;

// One request: its kind and, for a kind with parameters, the parameter record it owns.
// Copies are deep; a moved-from request is a "hostInfo".
class Request {
public:
    // Request::ProjectAdd names the parameter record of "projectAdd", and so on for every kind.
#define MG_REQUEST_ALIAS(Member, wire, Record) using Member = requests::Record;
    // The aliases name record types and not kinds, so Request::ProjectRemove and
    // Request::ProjectBranches are one and the same type, ProjectRef. Overloads cannot tell such
    // kinds apart; compare kind() or take the KindConstant from visit.
    MG_REQUEST_KINDS(MG_REQUEST_ALIAS)
#undef MG_REQUEST_ALIAS

    constexpr Request() noexcept = default; // hostInfo
    // Only declared, because copying a record needs its full definition, which this header does
    // not have. Copying the members as they stand would leave two requests owning one record.
    Request(const Request& other);
    // Takes over the pointer without touching the record, so it needs no complete type and can
    // stand inline. Being noexcept, it also lets std::vector move requests rather than copy them
    // when it grows. The tag is read here, before the body resets it.
    Request(Request&& other) noexcept : kind_(other.kind_), params_(std::exchange(other.params_, nullptr)) {
        // The pointer is already null by now, so the tag must become a kind without parameters.
        // Were it still ProjectAdd, for instance, params<ProjectAdd>() on the moved-from request
        // would pass its check and dereference null.
        other.kind_ = RequestKind::HostInfo;
    }
    // Unlike the copy constructor, it starts from a request that may already own a record,
    // possibly of another kind, so the old record has to be accounted for as well as the new copy.
    Request& operator=(const Request& other);
    // Not inline like the move constructor, because the target may own a record already, and
    // destroying that takes its full type.
    Request& operator=(Request&& other) noexcept;
    // The record is held as void*, which cannot be deleted as such: the destructor has to get the
    // type back from the tag, and the definition of that type must be visible where this is
    // defined.
    ~Request();

    // A request of kind K with its parameters.
    template <RequestKind K>
        requires(has_params(K))
    static Request make(ParamsOf<K> params) {
        // Starts as a hostInfo with a null pointer, a valid state that can be destroyed at any
        // point of the steps below.
        Request r;
        // The argument is taken by value and moved into the heap record, so a caller that passes a
        // temporary pays for no copy. The record's type must be complete here, so the caller has
        // to include the header that defines it.
        r.params_ = new ParamsOf<K>(std::move(params));
        // Set only after the allocation has succeeded. If new or the record's constructor throws,
        // r is still a hostInfo owning nothing, and its destructor has no record to look for.
        r.kind_ = K;
        return r;
    }
    // A request of kind K, which has no parameters.
    template <RequestKind K>
        requires(!has_params(K))
    static Request make() {
        // For a kind without parameters only the tag changes; the pointer stays null, as visit and
        // the comment on params_ expect. The two requires clauses exclude each other, so each K
        // fits exactly one make: make<RequestKind::ProjectsList>() compiles, and passing it a
        // record does not.
        Request r;
        r.kind_ = K;
        return r;
    }
    // A kind without parameters chosen at run time; throws std::invalid_argument for the others.
    static Request unit(RequestKind kind);

    // Check this before calling params<K>(), or use params_if<K>(), when the kind is not known
    // beforehand.
    RequestKind kind() const noexcept { return kind_; }
    // The text comes from the static name table, so the view stays valid after the request is
    // gone.
    std::string_view method() const noexcept { return wire_name(kind_); }

    // The parameters of kind K; throws std::logic_error when the request is of another kind.
    template <RequestKind K>
        requires(has_params(K))
    const ParamsOf<K>& params() const {
        // Compares kinds, not record types: on a projectRemove request,
        // params<RequestKind::ProjectBranches>() fails although both kinds hold a ProjectRef.
        // wrong_kind does not return, so the cast below is reached only with a matching tag.
        if (kind_ != K) wrong_kind(K);
        // No null check is needed: a kind with parameters gets its tag only together with a
        // record, and the requires clause shuts out the kinds that have none.
        return *static_cast<const ParamsOf<K>*>(params_);
    }
    // The mutable form allows changes to the record in place. The request keeps ownership, so the
    // reference must not be deleted or used after the request has been assigned to or destroyed.
    template <RequestKind K>
        requires(has_params(K))
    ParamsOf<K>& params() {
        // Same check as in the const form, and just as necessary, since a write through a wrong
        // type would damage the record.
        if (kind_ != K) wrong_kind(K);
        return *static_cast<ParamsOf<K>*>(params_);
    }
    template <RequestKind K>
        requires(has_params(K))
    const ParamsOf<K>* params_if() const noexcept {
        // The form for "is it this kind, and if so give me its record": a mismatch is an ordinary
        // null result here, not an exception. The pointer is borrowed from the request, and it is
        // const even when the request is not.
        return kind_ == K ? static_cast<const ParamsOf<K>*>(params_) : nullptr;
    }

    // Calls f(KindConstant<K>{}, const ParamsOf<K>&) for the request's kind K; kinds without
    // parameters pass a `requests::NoParams`.
    template <class F>
    decltype(auto) visit(F&& f) const;

    // Two requests can hold equal records and still differ, such as sessionCancel and
    // sessionArchive for the same session, so the kind counts as well as the record. The defaulted
    // comparison of RequestEnvelope relies on this operator.
    friend bool operator==(const Request& a, const Request& b);

private:
    // RequestAccess can reach the tag and the pointer directly. Code that sets them that way takes
    // over the duty the members here fulfil: a tag with parameters goes with a record of exactly
    // that type, any other tag with null.
    friend struct RequestAccess;
    // Marked noreturn because both forms of params go straight on to the cast after calling it. It
    // takes the wanted kind, while the actual one is in kind_.
    [[noreturn]] void wrong_kind(RequestKind wanted) const;

    // HostInfo has no parameters, so this default agrees with the null pointer below and a
    // default-built request is complete without allocating.
    RequestKind kind_ = RequestKind::HostInfo;
    // Owned by this request alone. It is untyped because one member has to serve all the record
    // types, which are not complete here; each use casts it back according to kind_.
    void* params_ = nullptr; // a ParamsOf<kind_>, or null for a kind without parameters
};

template <class F>
decltype(auto) Request::visit(F&& f) const {
    // Static, so the reference handed to f stays valid after the call returns, even if f keeps it
    // or passes it back.
    static constexpr requests::NoParams no_params{};
    // Turns the run-time tag into a compile-time kind: each case calls f with its own constant.
    // Therefore f must accept every kind in the list, and because the return type is deduced, all
    // those calls must return exactly the same type.
    switch (kind_) {
// For a projectRemove request, the generated case calls
// f(KindConstant<RequestKind::ProjectRemove>{}, record) with the pointer cast to ProjectRef. The
// if constexpr keeps kinds without parameters away from the dereference, as their pointer is null;
// they get no_params instead.
#define MG_REQUEST_VISIT(Member, wire, Record)                                                                          \
    case RequestKind::Member:                                                                                          \
        if constexpr (has_params(RequestKind::Member))                                                                 \
            return f(KindConstant<RequestKind::Member>{}, *static_cast<const requests::Record*>(params_));             \
        else                                                                                                           \
            return f(KindConstant<RequestKind::Member>{}, no_params);
        // There is no default label, and the cases come from the same list as the enum, so a new
        // kind gets its case here without further work. Each distinct callable is instantiated for
        // all the kinds, which makes every call of visit with a new lambda costly to compile.
        MG_REQUEST_KINDS(MG_REQUEST_VISIT)
#undef MG_REQUEST_VISIT
    }
    // Every case returns, so this point is reached only if kind_ holds a number that is no
    // enumerator, which is undefined behaviour. The line also tells the compiler that no return
    // value is missing here.
    __builtin_unreachable();
}

} // namespace mg_proto::messages

// A request as a field of another record (the nested request of "hostLinkForward"): read by the
// nested-request rules, written as {"method":...,"params":...}.
template <>
struct mg_proto::json::Codec<mg_proto::messages::Request> {
    // Stands beside Request, because a specialisation has to be declared before the first use that
    // would otherwise instantiate the general template. The text follows the pattern used for
    // Event.
    static std::string_view expecting() { return "adjacently tagged enum Request"; }
    // Used where a request is the value of a field. An envelope is different: there "method" and
    // "params" stand among the envelope's own members and the request has no object to itself. The
    // short name messages::Request is found because the specialisation belongs to mg_proto::json,
    // and lookup goes on into mg_proto.
    static void read(const Value& v, const ReadContext& ctx, messages::Request& out);
    static void write(std::string& out, const messages::Request& r);
    // The counterpart of write for callers that need a json::Value and not text; the two have to
    // agree on the shape, so a change to one calls for the same change to the other.
    static Value to_value(const messages::Request& r);
};
