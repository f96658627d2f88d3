#include "mgd/rpc/dispatch.hpp"

#include <cstddef>

#include "mg_proto/domain/host.hpp"
#include "mgd/app/app.hpp"
#include "mgd/rpc/attachments.hpp"
#include "mgd/rpc/chat_search.hpp"
#include "mgd/rpc/claude_accounts.hpp"
#include "mgd/rpc/errors.hpp"
#include "mgd/rpc/folders.hpp"
#include "mgd/rpc/friends.hpp"
#include "mgd/rpc/friends_account.hpp"
#include "mgd/rpc/host.hpp"
#include "mgd/rpc/host_links.hpp"
#include "mgd/rpc/interface.hpp"
#include "mgd/rpc/orchestration.hpp"
#include "mgd/rpc/panels.hpp"
#include "mgd/rpc/projects.hpp"
#include "mgd/rpc/providers.hpp"
#include "mgd/rpc/pull_requests.hpp"
#include "mgd/rpc/schedules.hpp"
#include "mgd/rpc/sessions.hpp"
#include "mgd/rpc/sidebar.hpp"
#include "mgd/rpc/terminals.hpp"
#include "mgd/rpc/unity.hpp"
#include "mgd/rpc/updates.hpp"
#include "mgd/rpc/workspace_removal.hpp"
#include "mgd/rpc/workspaces.hpp"
#include "mgd/server/connections.hpp"

namespace mgd::rpc {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using K = RequestKind;

namespace {

ArmTable build_arms() {
    ArmTable t{};
    auto arm = [&t](K kind, Arm a) { t[static_cast<std::size_t>(kind)] = a; };

    // Host, pairing and devices.
    arm(K::HostInfo, host::host_info);
    arm(K::DaemonShutdown, host::daemon_shutdown);
    arm(K::PairingCreate, host::pairing_create);
    arm(K::DevicesList, host::devices_list);
    arm(K::DeviceRegisterPush, host::device_register_push);
    arm(K::DeviceRegisterLiveActivity, host::device_register_live_activity);
    arm(K::DeviceRevoke, host::device_revoke);
    arm(K::LiveActivityGet, host::live_activity_get);
    arm(K::HostLinkAdd, host_links::host_link_add);
    arm(K::HostLinksList, host_links::host_links_list);
    arm(K::HostLinkForward, host_links::host_link_forward);

    // The friends account.
    arm(K::AccountCreate, friends_account::account_create);
    arm(K::AccountImport, friends_account::account_import);
    arm(K::AccountExport, friends_account::account_export);
    arm(K::AccountRemove, friends_account::account_remove);
    arm(K::AccountDelete, friends_account::account_delete);
    arm(K::FriendsGet, friends_account::friends_get);

    // Friends: the lists at the relay, access here, chats on their hosts, their waiting prompts.
    arm(K::FriendSearch, friends::friend_search);
    arm(K::FriendAdd, friends::friend_add);
    arm(K::FriendInvite, friends::friend_invite);
    arm(K::FriendRespond, friends::friend_respond);
    arm(K::FriendInviteAccept, friends::friend_invite_accept);
    arm(K::FriendRemove, friends::friend_remove);
    arm(K::FriendAccessSet, friends::friend_access_set);
    arm(K::FriendProjects, friends::friend_projects);
    arm(K::FriendChatStart, friends::friend_chat_start);
    arm(K::FriendChatSend, friends::friend_chat_send);
    arm(K::FriendChatCancel, friends::friend_chat_cancel);
    arm(K::FriendChatJournal, friends::friend_chat_journal);
    arm(K::FriendChatRemove, friends::friend_chat_remove);
    arm(K::FriendPromptApprove, friends::friend_prompt_approve);
    arm(K::FriendPromptDecline, friends::friend_prompt_decline);

    // Schedules and the inbox.
    arm(K::SchedulesList, schedules::schedules_list);
    arm(K::ScheduleCreate, schedules::schedule_create);
    arm(K::ScheduleUpdate, schedules::schedule_update);
    arm(K::ScheduleArchive, schedules::schedule_archive);
    arm(K::ScheduleCheckSeen, schedules::schedule_check_seen);
    arm(K::ScheduleDelete, schedules::schedule_delete);
    arm(K::ScheduleMarkRunsRead, schedules::schedule_mark_runs_read);
    arm(K::SessionPromote, schedules::session_promote);
    arm(K::ScheduleRunNow, schedules::schedule_run_now);
    arm(K::ScheduleCheckTest, schedules::schedule_check_test);
    arm(K::InboxList, schedules::inbox_list);
    arm(K::InboxSend, schedules::inbox_send);
    arm(K::InboxMarkRead, schedules::inbox_mark_read);
    arm(K::InboxMarkUnread, schedules::inbox_mark_unread);
    arm(K::InboxMarkAllRead, schedules::inbox_mark_all_read);
    arm(K::InboxRemove, schedules::inbox_remove);

    // Claude accounts.
    arm(K::ClaudeAccountsList, claude_accounts::claude_accounts_list);
    arm(K::ClaudeAccountAdd, claude_accounts::claude_account_add);
    arm(K::ClaudeAccountLogin, claude_accounts::claude_account_login);
    arm(K::ClaudeAccountMove, claude_accounts::claude_account_move);
    arm(K::ClaudeAccountRemove, claude_accounts::claude_account_remove);

    // Agent providers.
    arm(K::ProvidersList, providers::providers_list);
    arm(K::ProvidersRefresh, providers::providers_refresh);
    arm(K::ProviderInstall, providers::provider_install);
    arm(K::ProviderSet, providers::provider_set);
    arm(K::ProviderReset, providers::provider_reset);

    // Projects and sidebar folders.
    arm(K::ProjectsList, projects::projects_list);
    arm(K::ProjectAdd, projects::project_add);
    arm(K::ProjectRemove, projects::project_remove);
    arm(K::ProjectMove, projects::project_move);
    arm(K::ProjectPin, projects::project_pin);
    arm(K::ProjectRename, projects::project_rename);
    arm(K::ProjectSetEmoji, projects::project_set_emoji);
    arm(K::ProjectAutoEmoji, projects::project_auto_emoji);
    arm(K::ProjectsImport, projects::projects_import);
    arm(K::ProjectSetCloneFolders, projects::project_set_clone_folders);
    arm(K::ProjectBranches, projects::project_branches);
    arm(K::FoldersList, sidebar::folders_list);
    arm(K::FolderCreate, sidebar::folder_create);
    arm(K::FolderRename, sidebar::folder_rename);
    arm(K::FolderMove, sidebar::folder_move);
    arm(K::FolderRemove, sidebar::folder_remove);
    arm(K::WorkspacePullRequest, pull_requests::workspace_pull_request);

    // Workspaces.
    arm(K::WorkspacesList, workspaces::workspaces_list);
    arm(K::WorkspaceCreate, workspaces::workspace_create);
    arm(K::WorkspaceAdopt, workspaces::workspace_adopt);
    arm(K::WorkspaceUpdate, workspaces::workspace_update);
    arm(K::WorkspaceMarkRead, workspaces::workspace_mark_read);
    arm(K::SessionMarkRead, workspaces::session_mark_read);
    arm(K::SessionMarkUnread, workspaces::session_mark_unread);
    arm(K::WorkspaceMove, workspaces::workspace_move);
    arm(K::WorkspaceLeave, workspaces::workspace_leave);
    arm(K::WorkspaceChanges, workspaces::workspace_changes);
    arm(K::WorkspaceRemove, workspace_removal::workspace_remove);
    arm(K::WorkspacesReclaim, workspace_removal::workspaces_reclaim);
    arm(K::WorkspaceOrchestrate, orchestration::workspace_orchestrate);
    arm(K::WorkspaceSetOrchestratorRole, orchestration::workspace_set_orchestrator_role);
    arm(K::ProjectDelegate, orchestration::project_delegate);

    // Chats.
    arm(K::SessionsList, sessions::sessions_list);
    arm(K::SessionCreate, sessions::session_create);
    arm(K::SessionMove, sessions::session_move);
    arm(K::SessionFork, sessions::session_fork);
    arm(K::SessionClearFork, sessions::session_clear_fork);
    arm(K::SessionSetDraft, sessions::session_set_draft);
    arm(K::SessionPrompt, sessions::session_prompt);
    arm(K::SessionCancel, sessions::session_cancel);
    arm(K::SessionSetMode, sessions::session_set_mode);
    arm(K::SessionSetConfig, sessions::session_set_config);
    arm(K::SessionCancelSubagent, sessions::session_cancel_subagent);
    arm(K::SessionStopBackgroundTask, sessions::session_stop_background_task);
    arm(K::SessionArchive, sessions::session_archive);
    arm(K::SessionRemove, sessions::session_remove);
    arm(K::SessionCommands, sessions::session_commands);
    arm(K::AgentCommands, sessions::agent_commands);
    arm(K::SessionJournal, sessions::session_journal);
    arm(K::ChatSearch, chat_search::chat_search);
    arm(K::SessionAnswer, sessions::session_answer);
    arm(K::SessionSetLimitRetry, sessions::session_set_limit_retry);
    arm(K::SessionAlarmCancel, sessions::session_alarm_cancel);
    arm(K::SessionSetOrchestrator, sessions::session_set_orchestrator);
    arm(K::SessionSetAccount, sessions::session_set_account);
    arm(K::SessionShareMedia, sessions::session_share_media);
    arm(K::SessionsViewing, sessions::sessions_viewing);

    // Attachments, workspace files and host folders.
    arm(K::AttachmentCreate, attachments::attachment_create);
    arm(K::AttachmentReceived, attachments::attachment_received);
    arm(K::AttachmentDelete, attachments::attachment_delete);
    arm(K::AttachmentGet, attachments::attachment_get);
    arm(K::AttachmentRead, attachments::attachment_read);
    arm(K::FileList, folders::file_list);
    arm(K::FileRead, folders::file_read);
    arm(K::DirectoryList, folders::directory_list);
    arm(K::DirectoryCreate, folders::directory_create);

    // Agent panels and the local pages of their web nodes.
    arm(K::PanelsList, panels::panels_list);
    arm(K::PanelCreate, panels::panel_create);
    arm(K::PanelUpdate, panels::panel_update);
    arm(K::PanelPatch, panels::panel_patch);
    arm(K::PanelAdopt, panels::panel_adopt);
    arm(K::PanelEventsTake, panels::panel_events_take);
    arm(K::PanelEventsSend, panels::panel_events_send);
    arm(K::PanelEventDiscard, panels::panel_event_discard);
    arm(K::PanelPin, panels::panel_pin);
    arm(K::PanelGlance, panels::panel_glance);
    arm(K::PanelSetScope, panels::panel_set_scope);
    arm(K::PanelRemove, panels::panel_remove);
    arm(K::PanelAct, panels::panel_act);
    arm(K::PanelWebReload, panels::panel_web_reload);
    arm(K::PanelWebRead, panels::panel_web_read);

    // Layouts, views, preferences, browser control, host settings and host updates.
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
    arm(K::HostUpdateCheck, updates::host_update_check);
    arm(K::HostUpdateInstall, updates::host_update_install);

    // Unity editors.
    arm(K::UnityStatesList, unity::unity_states_list);
    arm(K::UnityOpen, unity::unity_open);
    arm(K::UnityQuit, unity::unity_quit);
    arm(K::UnitySetPlayMode, unity::unity_set_play_mode);

    // Terminals.
    arm(K::TerminalsList, terminals::terminals_list);
    arm(K::TerminalCreate, terminals::terminal_create);
    arm(K::TerminalInput, terminals::terminal_input);
    arm(K::TerminalKeys, terminals::terminal_keys);
    arm(K::TerminalRead, terminals::terminal_read);
    arm(K::TerminalWait, terminals::terminal_wait);
    arm(K::TerminalAsk, terminals::terminal_ask);
    arm(K::TerminalAttach, terminals::terminal_attach);
    arm(K::TerminalDetach, terminals::terminal_detach);
    arm(K::TerminalResize, terminals::terminal_resize);
    arm(K::TerminalClose, terminals::terminal_close);

    return t;
}

} // namespace

const ArmTable& arms() {
    static const ArmTable table = build_arms();
    return table;
}

bool answers_at_once(RequestKind kind) {
    switch (kind) {
    case K::HostInfo:
    case K::PreferencesGet:
    case K::HostSettingsGet:
    case K::LayoutGet:
    case K::LiveActivityGet: return true;
    default: return false;
    }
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
    Call call{std::move(app), std::move(connection), std::move(request)};
    // A friend's host reaches only the peer kinds, which the friends subsystem answers.
    if (call.connection->friend_handle)
        co_return co_await friends::peer(call);

    // Checked on every request: a revoked device loses the connections it holds open. The
    // lookup is skipped while the devices table is as it was at this connection's last one.
    auto& store = call.app->store;
    const std::uint64_t now_at = store.generation(store::Table::Devices) + 1;
    if (call.connection->paired_at.load(std::memory_order_acquire) != now_at) {
        if (!store.get_text(store::Table::Devices, call.connection->key))
            throw RequestError(not_paired(call.app->identity.host_name));
        call.connection->paired_at.store(now_at, std::memory_order_release);
    }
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
    // A friend's host is answered by the friends subsystem, which may wait on the network.
    h.answers_at_once = [](const server::ClientConnection& c, RequestKind kind) {
        return !c.friend_handle && answers_at_once(kind);
    };
    h.connection_admitted = server::connections::admitted;
    terminals::hook_connections(h);
    friends::hook_friends(h);
    h.write_upload = attachments::write_upload;
    return h;
}

} // namespace mgd::rpc
