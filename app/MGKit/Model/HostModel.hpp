#pragma once
// The live state of one host as the app sees it: the connect loop dials the host, loads its whole
// state request by request, then applies its events one at a time in arrival order. Views read
// the tables and the derived queries; they change the host only through the request methods,
// which fail with "The connection closed." while there is no connection.
//
// Everything lives on the GUI thread. Assigning an equal whole value notifies nobody; changing
// one entry of a table always notifies that table's signal.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/JournalVersion.hpp"
#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Client/HostDialer.hpp"
#include "MGKit/Client/Devices.hpp"
#include "MGKit/Client/HostRecord.hpp"
#include "MGKit/Model/AttachmentBytes.hpp"
#include "MGKit/Model/FolderPath.hpp"
#include "MGKit/Model/FreeChatIndex.hpp"
#include "MGKit/Model/TerminalViewer.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/HostSnapshot.hpp"
#include "MGKit/Records/Providers.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Reports.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Protocol/Frames.hpp"
#include "MGKit/Records/Prompts.hpp"
#include "MGKit/Records/Terminals.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/panel/event.hpp"
#include "mg_proto/panel/web_chunk.hpp"
#include "mg_proto/schedule/check.hpp"
#include "mg_proto/schedule/settings.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mg_proto/live_activity/state.hpp"

namespace mgkit {

using mg_proto::domain::PushRegistration;
using LiveActivityState = mg_proto::live_activity::LiveActivityState;
using LiveActivityRegistration = mg_proto::live_activity::LiveActivityRegistration;
using mg_proto::friends::FriendChat;
using mg_proto::friends::FriendRequest;
using PairingInvite = mg_proto::domain::PairingInvite;
using mg_proto::panel::PanelEvent;
using mg_proto::panel::PanelScope;
using mg_proto::schedule::ScheduleCheckReport;
using mg_proto::schedule::ScheduleSettings;

struct ConnectionState {
    enum class Case : std::uint8_t { disconnected, connecting, connected };
    Case kind = Case::connecting;
    QString reason; // why, when disconnected

    static ConnectionState disconnected(QString why) { return {Case::disconnected, std::move(why)}; }
    static ConnectionState connecting() { return {}; }
    static ConnectionState connected() { return {Case::connected, {}}; }
    friend bool operator==(const ConnectionState&, const ConnectionState&) = default;
};

// A friend's event worth telling the user about.
struct FriendAlert {
    enum class Case : std::uint8_t { request, promptAwaitingApproval, chatDone };
    Case kind = Case::request;
    std::optional<FriendRequest> request;
    std::optional<AgentSession> session;
    std::optional<QueuedPrompt> prompt;
    std::optional<FriendChat> chat;
    std::optional<SessionAlert> alert;
};

// The pacing of the connect loop; tests move a manual clock instead of sleeping seconds.
struct HostModelTimings {
    // The same wait after every failure and every lost connection, without backoff: a daemon
    // that comes back after an update is reached within it.
    std::chrono::milliseconds retry{3000};
    std::chrono::milliseconds pingWithin{3000};
    std::chrono::milliseconds waitPoll{100};
    std::chrono::milliseconds uploadWait{1000}; // an upload's check for a connected host
    // A snapshot load whose host answers no request for this long while one waits has failed,
    // whatever events it sends meanwhile.
    std::chrono::milliseconds answerWithin{30000};
    // Times every wait of the model and, in place of `dial.clock`, of its connections.
    Clock* clock = &Clock::system();
    DialTimings dial;
};

// One file served by a web panel.
struct PanelWebAddress {
    std::string panelId;
    std::string nodeId;
    std::string path;
    friend bool operator==(const PanelWebAddress&, const PanelWebAddress&) = default;
};

struct PanelWebPart {
    QByteArray data;
    mg_proto::panel::PanelWebChunk chunk;
};

// The two editor actions of the Unity toolbar.
enum class UnityEditorAction : std::uint8_t { open, quit };

// The Unity controls a workspace shows.
struct UnityControls {
    std::optional<UnityState> state;
    bool hasCli = false;
    friend bool operator==(const UnityControls&, const UnityControls&) = default;
};

// A workspace a free chat can move into, titled "project label · workspace title".
struct MoveTarget {
    Workspace workspace;
    QString title;
    const std::string& id() const noexcept { return workspace.id; }
};

class AttachmentUpload;

class WorkspaceTab;
struct MGCallSummary;
struct ToolCallEntry;
struct WorkspaceLayout;
struct ProjectTemplate;

class HostModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString hostId READ hostIdText CONSTANT)
    Q_PROPERTY(QString hostName READ hostNameText NOTIFY infoChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY stateChanged)
    Q_PROPERTY(QString connectionNotice READ connectionNotice NOTIFY stateChanged)
    Q_PROPERTY(int connections READ connections NOTIFY connectionsChanged)
    Q_PROPERTY(int unreadInboxCount READ unreadInboxCount NOTIFY inboxChanged)

public:
    HostModel(HostRecord record, mg_crypto::KeyPair identity, std::string clientName, QObject* parent = nullptr);
    ~HostModel() override;

    const std::string& id() const noexcept { return id_; }
    QString hostIdText() const { return qs(id_); }

    // ---- connection ----
    void start();
    void stop();
    void reconnect();
    // A new record (addresses, key): the loop starts over with it.
    void update(HostRecord record);
    // Whether a connection that claims to be up still answers; reconnects when it does not.
    QCoro::Task<void> checkConnection();
    QCoro::Task<void> waitUntilConnected();
    QString connectionNotice() const;
    bool isConnected() const noexcept { return state_.kind == ConnectionState::Case::connected; }
    bool hasConnection() const noexcept { return connection_ != nullptr; }
    void setTimings(HostModelTimings t) { timings_ = t; }

    // ---- stored state ----
    const HostRecord& record() const noexcept { return record_; }
    void setRecord(HostRecord r);
    const ConnectionState& state() const noexcept { return state_; }
    int connections() const noexcept { return connections_; }
    const std::optional<HostInfo>& info() const noexcept { return info_; }
    const std::map<std::string, Project>& projects() const noexcept { return projects_; }
    const std::map<std::string, Workspace>& workspaces() const noexcept { return workspaces_; }
    const std::map<std::string, Folder>& folders() const noexcept { return folders_; }
    const std::map<std::string, AgentSession>& sessions() const noexcept { return sessions_; }
    // The free chats, kept as the table changes.
    const FreeChatIndex& freeChatIndex() const noexcept { return freeChatIndex_; }
    const std::map<std::uint32_t, TerminalInfo>& terminals() const noexcept { return terminals_; }
    const std::map<std::string, std::vector<JournalItem>>& journals() const noexcept { return journals_; }
    // Changes whenever the chat's journal does (see JournalVersion.hpp).
    JournalStamp journalStamp(const std::string& id) const;
    std::uint64_t journalVersion(const std::string& id) const { return journalStamp(id).version; }
    const std::set<std::string>& journalsWithEarlier() const noexcept { return journalsWithEarlier_; }
    const std::map<std::string, std::int64_t>& journalStarts() const noexcept { return journalStarts_; }
    const std::map<std::string, std::vector<AvailableCommand>>& sessionCommands() const noexcept { return sessionCommands_; }
    const std::vector<SidebarViewRecord>& views() const noexcept { return views_; }
    const UserPreferences& preferences() const noexcept { return preferences_; }
    const std::optional<BrowserControl>& browserControl() const noexcept { return browserControl_; }
    const std::optional<HostSettings>& hostSettings() const noexcept { return hostSettings_; }
    const ClaudeAccounts& claudeAccounts() const noexcept { return claudeAccounts_; }
    const std::optional<LiveActivityState>& liveActivity() const noexcept { return liveActivity_; }
    const std::map<std::string, LayoutDocument>& layouts() const noexcept { return layouts_; }
    const std::map<std::string, AgentPanel>& panels() const noexcept { return panels_; }
    const std::map<std::string, Schedule>& schedules() const noexcept { return schedules_; }
    const std::map<std::string, InboxMessage>& inbox() const noexcept { return inbox_; }
    const std::map<std::string, UnityState>& unityStates() const noexcept { return unityStates_; }
    const std::optional<FriendsState>& friends() const noexcept { return friends_; }
    const std::optional<std::vector<mg_proto::domain::Device>>& devices() const noexcept { return devices_; }

    bool isInBackground() const noexcept { return isInBackground_; }
    void setInBackground(bool background);
    std::optional<PushRegistration> pushRegistration;
    std::optional<LiveActivityRegistration> liveActivityRegistration;

    // Set by the host directory. The alerts fire while an event is applied, before the change
    // is stored; the others after it.
    std::function<void(const AgentSession&, SessionAlert)> onSessionAlert;
    std::function<void(const InboxMessage&)> onInboxMessage;
    std::function<void(const FriendAlert&)> onFriendAlert;
    std::function<void()> onLiveActivityChanged;
    std::function<void()> onPreferencesChanged;
    std::function<void()> onConnected;
    std::function<void(const HostRecord&)> onRecordChanged;

    // ---- events and journals ----
    // Taken by value: an event moved in gives its journal item (a reply can be megabytes) to the
    // journal without a copy.
    void apply(HostEvent event);
    // Loads the newest page of a chat's journal and makes it the held journal; never fails.
    QCoro::Task<void> loadJournal(std::string sessionId);
    void setJournal(const JournalPage& page, const std::string& sessionId);
    void beginJournalLoad(const std::string& sessionId);
    void setHasEarlier(bool hasEarlier, const std::string& sessionId);
    bool isReadRun(const AgentSession& session) const;
    // The friend chat of this host's account with that chat id, if any.
    const FriendChat* friendChat(const std::string& sessionId) const;

    // ---- showing chats ----
    void beginShowing(const std::string& sessionId);
    void endShowing(const std::string& sessionId);

    // ---- snapshot ----
    void restore(const HostSnapshot& snapshot, ConnectionState state);
    QCoro::Task<void> registerPush(std::optional<PushRegistration> registration);
    QCoro::Task<void> registerLiveActivity(std::optional<LiveActivityRegistration> registration);

    // ---- derived queries ----
    QString hostNameText() const;
    std::vector<AgentDefinition> agents() const;
    std::optional<RateLimits> rateLimits() const;
    std::optional<AvailableHostUpdate> updateAvailable() const;
    std::vector<AgentSession> sessionsIn(const std::string& workspaceId) const;
    bool hasUnread(const std::string& workspaceId) const;
    std::map<std::string, std::vector<AgentSession>> sessionsByWorkspace() const;
    // The same without copies, by id, for what runs on every change of the chats: kept as the
    // table changes, valid until it changes.
    const std::map<std::string, std::vector<const AgentSession*>>& sessionPointersByWorkspace() const noexcept {
        return workspaceChats_;
    }
    // New whenever a chat of the workspace came, changed or went, unique among every host's; 0
    // while it has had none since the table was last replaced (so it has none).
    std::uint64_t workspaceChatsRevision(const std::string& workspaceId) const {
        auto found = workspaceChatRevisions_.find(workspaceId);
        return found == workspaceChatRevisions_.end() ? 0 : found->second;
    }
    // New whenever any chat that names a workspace (a run's and a friend's too) came, changed or
    // went, or the table was replaced; unique among every host's. The chats outside every
    // workspace change often and leave it.
    std::uint64_t workspaceChatsChangedAt() const noexcept { return workspaceChatsChangedAt_; }
    std::vector<Workspace> workspacesIn(const std::string& projectId) const;
    std::optional<Workspace> workspaceShowing(const AgentPanel& panel) const;
    std::vector<AgentPanel> panelsIn(const std::string& workspaceId) const;
    std::optional<UnityControls> unityControls(const Workspace& workspace) const;
    std::vector<Folder> folderChain(const std::optional<std::string>& folderId) const;
    int height(const Folder& folder) const;
    std::vector<TerminalInfo> terminalsIn(const std::string& workspaceId) const;
    std::vector<TerminalInfo> chatTerminals(const std::string& sessionId) const;
    QString terminalStateLabel(std::uint32_t terminalId) const;
    std::optional<QString> terminalOpenerLabel(std::uint32_t terminalId) const;
    QString terminalTitle(std::uint32_t terminalId) const;
    std::vector<AgentSession> runsOf(const std::string& scheduleId) const;
    // The runs of schedules not archived, by id.
    std::vector<AgentSession> scheduleRuns() const;
    // Of one schedule's runs, or of the runs `scheduleRuns` gives.
    int unreadRunCount(const std::optional<std::string>& scheduleId) const;
    std::vector<Schedule> sortedSchedules() const;
    std::vector<InboxMessage> sortedInbox() const;
    int unreadInboxCount() const;
    std::optional<ClaudeAccount> claudeAccount(const AgentSession& session) const;
    // The summary of an agent's `mg` call shown in that chat's transcript; none for other calls.
    std::optional<MGCallSummary> mgSummary(const ToolCallEntry& call, const std::string& sessionId) const;

    // ---- requests: layouts, directories, projects, folders, workspaces, runs, inbox, views ----
    QCoro::Task<std::optional<LayoutDocument>> loadLayout(std::string scopeId);
    QCoro::Task<void> loadLayouts(Workspace workspace);
    QCoro::Task<void> selectTab(std::string scopeId, std::string tab);
    QCoro::Task<void> saveLayout(LayoutDocument document);
    // Workspace layouts and project templates over those records; reading never fails and
    // falls back to the project's template (panels [changes]).
    std::optional<WorkspaceTab> selectedTab(const std::string& workspaceId) const;
    ProjectTemplate projectTemplate(const std::string& projectId) const;
    WorkspaceLayout workspaceLayout(const Workspace& workspace) const;
    QCoro::Task<void> selectTab(WorkspaceTab tab, std::string workspaceId);
    QCoro::Task<void> focusWorkspaceLayout(WorkspaceLayout layout, std::string workspaceId);
    QCoro::Task<void> saveWorkspaceLayout(WorkspaceLayout layout, std::string workspaceId);
    QCoro::Task<void> saveProjectTemplate(ProjectTemplate layout, std::string projectId);
    // A workspace's chats shown as tabs (with the archived one that is selected) and the rest
    // of its archived chats, newest activity first.
    std::vector<AgentSession> tabSessions(const std::string& workspaceId) const;
    std::vector<AgentSession> archivedSessions(const std::string& workspaceId) const;
    QCoro::Task<DirectoryListing> listDirectory(std::optional<std::string> path, bool includeHidden);
    QCoro::Task<DirectoryEntry> createDirectory(std::string path, std::string name);
    QCoro::Task<Project> addProject(std::string path);
    QCoro::Task<ImportReport> importProjects(ImportSource source);
    QCoro::Task<void> renameProject(std::string projectId, std::optional<std::string> name);
    QCoro::Task<void> setEmoji(std::optional<std::string> emoji, std::string projectId);
    QCoro::Task<void> pickEmojiAutomatically(std::string projectId);
    QCoro::Task<void> setPinned(bool pinned, std::string projectId);
    QCoro::Task<void> setCloneFolders(std::optional<std::vector<std::string>> folders, std::string projectId);
    QCoro::Task<void> moveProject(std::string projectId, std::optional<std::string> folderId);
    QCoro::Task<void> removeProject(std::string projectId);
    QCoro::Task<std::vector<GitBranch>> branches(std::string projectId);
    QCoro::Task<Folder> createFolder(std::string name, std::optional<std::string> parentId,
                                     std::optional<std::string> projectId);
    QCoro::Task<void> renameFolder(std::string folderId, std::string name);
    QCoro::Task<void> moveFolder(std::string folderId, std::optional<std::string> parentId);
    QCoro::Task<void> removeFolder(std::string folderId);
    QCoro::Task<Workspace> createWorkspace(std::string projectId, std::string branch, std::optional<std::string> baseRef);
    QCoro::Task<void> updateWorkspace(std::string workspaceId, WorkspacePatch patch);
    QCoro::Task<void> moveWorkspace(std::string workspaceId, std::optional<std::string> folderId);
    QCoro::Task<void> removeWorkspace(std::string workspaceId, bool deleteWorktree);
    QCoro::Task<void> leaveWorkspace(std::string workspaceId);
    QCoro::Task<void> refreshPullRequest(std::string workspaceId);
    QCoro::Task<ReclaimReport> reclaimDiskSpace();
    QCoro::Task<void> markRunsRead(std::optional<std::string> scheduleId);
    QCoro::Task<void> promoteRun(std::string sessionId);
    QCoro::Task<void> markAllInboxRead();
    QCoro::Task<void> savePreferences(UserPreferences preferences);
    QCoro::Task<void> saveView(SidebarViewRecord view);
    QCoro::Task<void> removeView(std::string viewId);

    // ---- requests: chats, accounts, providers ----
    QCoro::Task<AgentSession> createSession(std::optional<std::string> workspaceId, std::string agentId,
                                            std::optional<ChatAccount> account);
    QCoro::Task<void> markSessionRead(std::string sessionId);
    QCoro::Task<void> markSessionUnread(std::string sessionId);
    QCoro::Task<AgentSession> moveSession(std::string sessionId, std::string workspaceId);
    QCoro::Task<AgentSession> fork(std::string sessionId, std::int64_t upToSeq);
    QCoro::Task<void> clearFork(std::string sessionId);
    QCoro::Task<void> setDraft(std::string sessionId, std::optional<ChatDraft> draft);
    QCoro::Task<void> prompt(std::string sessionId, std::vector<PromptContent> content);
    QCoro::Task<void> cancel(std::string sessionId);
    QCoro::Task<void> setAccount(std::string sessionId, std::optional<std::string> accountId);
    QCoro::Task<void> setLimitRetry(std::string sessionId, bool enabled);
    QCoro::Task<void> setOrchestrator(std::string sessionId, bool enabled);
    // Sets a workspace's orchestrator role, or removes it when none is given.
    QCoro::Task<void> setOrchestratorRole(std::optional<OrchestratorRole> role, std::string workspaceId);
    QCoro::Task<void> setMode(std::string sessionId, std::string modeId);
    QCoro::Task<void> setConfig(std::string sessionId, std::string configId, std::string value);
    QCoro::Task<void> cancelSubagent(std::string sessionId, std::string subagentSessionId);
    QCoro::Task<void> stopBackgroundTask(std::string sessionId, std::string taskId);
    QCoro::Task<void> cancelAlarm(std::string sessionId, std::string alarmId);
    QCoro::Task<void> answer(std::string sessionId, std::string promptId, PromptAnswer answer);
    QCoro::Task<ClaudeAccountAdded> addClaudeAccount(std::string name);
    QCoro::Task<TerminalInfo> logInClaudeAccount(std::optional<std::string> accountId);
    QCoro::Task<void> moveClaudeLogin(ClaudeLoginMove move);
    QCoro::Task<void> removeClaudeAccount(std::string accountId);
    QCoro::Task<std::vector<ProviderInfo>> providers(bool updateCatalog);
    QCoro::Task<std::vector<ProviderInfo>> saveProvider(ProviderConfig config);
    QCoro::Task<std::vector<ProviderInfo>> resetProvider(std::string id);
    // `allowUnverified`: the person confirmed installing a download the registry gives no checksum for.
    QCoro::Task<std::vector<ProviderInfo>> installProvider(std::string id, bool allowUnverified = false);

    // ---- shown chats, journal paging, commands, search ----
    QCoro::Task<void> loadEarlierJournal(std::string sessionId);
    bool holdsJournal(const std::string& sessionId, std::int64_t seq) const;
    QCoro::Task<void> loadJournal(std::string sessionId, std::int64_t through);
    QCoro::Task<void> loadCommands(std::string sessionId);
    std::vector<AvailableCommand> commands(const std::string& sessionId) const;
    QCoro::Task<ChatSearchPage> searchChats(std::string query, std::uint32_t offset, std::uint32_t limit);

    // ---- chat, panel and inbox actions ----
    QCoro::Task<void> archiveSession(std::string sessionId);
    QCoro::Task<void> removeSession(std::string sessionId);
    QCoro::Task<void> act(std::string panelId, std::string nodeId, mg_proto::json::Value value);
    QCoro::Task<void> sendPanelEvents(std::string panelId);
    QCoro::Task<void> discardPanelEvent(PanelEvent event);
    QCoro::Task<void> setPanelPinned(bool pinned, std::string panelId);
    QCoro::Task<void> setGlance(bool glance, std::string panelId);
    QCoro::Task<void> setScope(PanelScope scope, std::string panelId);
    QCoro::Task<void> removePanel(std::string panelId);
    QCoro::Task<void> setInboxRead(std::string messageId, bool read);
    QCoro::Task<void> removeInboxMessage(std::string messageId);
    QCoro::Task<std::vector<AvailableCommand>> agentCommands(std::string agentId, std::string projectId);
    std::vector<PanelEvent> pendingPanelEvents(const std::string& sessionId) const;
    std::vector<ConfigOption> configOptions(const std::string& agentId) const;

    // ---- schedules ----
    QCoro::Task<Schedule> createSchedule(ScheduleSettings settings);
    QCoro::Task<Schedule> updateSchedule(std::string scheduleId, ScheduleSettings settings);
    QCoro::Task<void> setScheduleEnabled(std::string scheduleId, bool enabled);
    QCoro::Task<void> archiveSchedule(std::string scheduleId);
    QCoro::Task<void> deleteSchedule(std::string scheduleId);
    QCoro::Task<std::optional<AgentSession>> runScheduleNow(std::string scheduleId, bool skipCheck);
    QCoro::Task<ScheduleCheckReport> testScheduleCheck(std::optional<std::string> scheduleId, ScheduleSettings settings);
    QCoro::Task<void> markScheduleCheckSeen(std::string scheduleId);

    // ---- activity, invites ----
    bool hasActiveAgents() const;
    QCoro::Task<PairingInvite> createInvite();

    // ---- terminals ----
    QCoro::Task<TerminalInfo> createTerminal(std::optional<std::string> workspaceId, std::uint16_t cols, std::uint16_t rows);
    void showTerminal(std::uint32_t terminalId, const TerminalViewer& viewer);
    // The handler may be called on any thread.
    QCoro::Task<void> attachTerminal(std::uint32_t terminalId, HostConnection::TerminalHandler handler);
    void detachTerminal(std::uint32_t terminalId, const TerminalViewer& viewer);
    // Nothing when sent; the words for the person when the input was not sent: larger than a
    // terminal takes, or too large for what still waits to go out on the connection, so that a
    // person pasting again and again cannot pile pastes up in the app.
    std::optional<std::string> sendTerminalInput(std::uint32_t terminalId, const QByteArray& bytes);
    void sendTerminalReply(std::uint32_t terminalId, const QByteArray& bytes);
    void claimTerminal(std::uint32_t terminalId);
    QCoro::Task<void> resizeTerminal(std::uint32_t terminalId, std::uint16_t cols, std::uint16_t rows);
    QCoro::Task<void> closeTerminal(std::uint32_t terminalId);
    std::optional<TerminalViewer> terminalViewer(std::uint32_t terminalId) const;
    // Called on every keystroke sent, also without a connection.
    std::function<void()> onTyping;

    // ---- attachment, file and web-panel reads ----
    std::optional<QByteArray> cachedAttachmentData(const std::string& attachmentId) const;
    // From the held bytes, else fetched and held (within their bound, `AttachmentBytes`).
    QCoro::Task<QByteArray> attachmentData(std::string attachmentId);
    const AttachmentBytes& heldAttachmentBytes() const noexcept { return attachmentCache_; }
    void setAttachmentBytesLimit(qsizetype bytes) { attachmentCache_.setLimit(bytes); }
    // The most one read held in memory may take (an attachment's bytes, a workspace file), what
    // ever size the host names; past it the read fails. A save streams to its file instead.
    static constexpr std::uint64_t defaultHeldReadLimit = std::uint64_t(128) * 1024 * 1024;
    std::uint64_t heldReadLimit() const noexcept { return heldReadLimit_; }
    void setHeldReadLimit(std::uint64_t bytes) { heldReadLimit_ = bytes; }
    // The first bytes of an attachment (fewer when the file is shorter), in one read; from the
    // held bytes when there are some. Not kept.
    QCoro::Task<QByteArray> attachmentHead(std::string attachmentId, std::uint64_t length);
    // How many reads of an attachment's bytes this model sent, by attachment id.
    const std::map<std::string, int>& attachmentReads() const noexcept { return attachmentReads_; }
    std::optional<Attachment> cachedAttachment(const std::string& attachmentId) const;
    QCoro::Task<Attachment> attachment(std::string attachmentId);
    void remember(const Attachment& attachment);
    // Writes the attachment under `mediaFolder` and returns the file's path; an existing file is
    // kept as it is.
    QCoro::Task<QString> saveAttachment(std::string attachmentId, QString name, QString mediaFolder);
    QCoro::Task<QByteArray> readFile(std::string workspaceId, std::string path);
    QCoro::Task<PanelWebPart> webPanelPart(PanelWebAddress address, std::uint64_t offset, std::uint64_t length);
    QCoro::Task<std::vector<FileEntry>> listFiles(std::string workspaceId, std::string path);
    QCoro::Task<WorkspaceChanges> changes(std::string workspaceId);

    // ---- attachment upload ----
    // Runs the upload in the background until it finishes, fails on an open connection, or is
    // cancelled; a lost connection only pauses it.
    void startUpload(std::shared_ptr<AttachmentUpload> upload, std::optional<std::string> sessionId);
    // Stops it and deletes its attachment on the host unless it finished.
    void cancelUpload(const std::shared_ptr<AttachmentUpload>& upload);

    // ---- host settings, browser control, updates, Unity, shutdown ----
    QCoro::Task<void> loadBrowserControl();
    QCoro::Task<void> setBrowserControl(bool enabled);
    QCoro::Task<void> setHostSettings(HostSettings settings);
    QCoro::Task<void> checkForUpdate();
    QCoro::Task<void> installUpdate(bool now);
    QCoro::Task<void> performUnityEditorAction(UnityEditorAction action, std::string workspaceId);
    QCoro::Task<void> openUnity(std::string workspaceId);
    QCoro::Task<void> quitUnity(std::string workspaceId);
    QCoro::Task<void> setUnityPlayMode(UnityPlayMode mode, std::string workspaceId);
    QCoro::Task<void> shutdownDaemon();

    // ---- paired devices, host links and this device's pairing ----
    // This device's key as the host knows it: the 32 bytes in standard base64.
    std::string devicePublicKey() const;
    // The loaded devices (none before the first load) with this device first, then by title.
    std::vector<Device> sortedDevices() const;
    // Replaces `devices` with the host's list; a failure leaves the list as it was.
    QCoro::Task<void> loadDevices();
    // Revokes the device on the host, then reloads the list; a failed reload is thrown too, though
    // the device is gone by then.
    QCoro::Task<void> revokeDevice(Device device);
    // How other hosts reach this one; none before the host's info arrived or without a key.
    std::optional<HostLink> hostLink() const;
    // Hands the link to the host; a list loaded before is reloaded so that the link shows.
    QCoro::Task<void> addHostLink(HostLink link);
    // Asks the host to forget this device ("deviceRevoke" with this device's public key).
    QCoro::Task<void> unpairThisDevice();

    // ---- project folders (folders without a project id) by their paths of names ----
    FolderPath folderPath(const Folder& folder) const;
    // The first folder of each name on the way down; none when a level has no such name.
    std::optional<Folder> projectFolder(const FolderPath& path) const;
    // Every path once, depth first, parents before children.
    std::vector<FolderPath> projectFolderPaths() const;
    // The folder at the path, created with its missing ancestors (top level first).
    QCoro::Task<Folder> makeProjectFolder(FolderPath path);
    QCoro::Task<std::optional<std::string>> makeProjectFolderId(std::optional<FolderPath> path);

    // ---- free chats and terminals, friends' chats and the relay account ----
    // The first agent of the host's info; "claude" before the info or without agents.
    std::string defaultAgentId() const;
    // Outside every workspace and driven by no chat, highest id first.
    std::vector<TerminalInfo> freeTerminals() const;
    // Not archived, newest first (the index's order, copied).
    std::vector<AgentSession> freeChats() const;
    std::vector<AgentSession> archivedFreeChats() const;
    // Workspaces not made by a schedule, filtered by a trimmed case-insensitive query and sorted
    // as files sort by title.
    std::vector<MoveTarget> moveTargets(const QString& query) const;
    // The chats friends started here (only that friend's for a handle), latest activity first.
    std::vector<AgentSession> friendSessions(const std::optional<std::string>& handle) const;
    // Prompts friends queued for approval on those chats.
    int pendingFriendPrompts() const;
    // The secret lives only in the caller's memory; it is never stored or logged.
    QCoro::Task<mg_proto::friends::AccountSecret> exportAccount();
    QCoro::Task<mg_proto::friends::Account> importAccount(mg_proto::friends::AccountSecret secret);

    // ---- friends: one request each; the host answers with friends events ----
    std::optional<mg_proto::friends::Account> account() const;
    // Without an e-mail the request says "email": null.
    QCoro::Task<mg_proto::friends::Account> createAccount(std::string handle, std::optional<std::string> email);
    QCoro::Task<void> removeAccount();
    QCoro::Task<void> deleteAccount();
    QCoro::Task<std::vector<std::string>> searchFriends(std::string query);
    QCoro::Task<void> addFriend(std::string handle);
    QCoro::Task<void> inviteFriend(std::string email);
    // Declining one's own outgoing request withdraws it.
    QCoro::Task<void> respondToFriendRequest(std::string requestId, bool accept);
    QCoro::Task<void> acceptInvite(std::string token);
    QCoro::Task<void> removeFriend(std::string handle);
    QCoro::Task<void> setAccess(mg_proto::friends::FriendAccess access);
    QCoro::Task<std::vector<mg_proto::friends::FriendProject>> friendProjects(std::string handle);
    // The new chat is held (and found by friendChat) before this returns.
    QCoro::Task<FriendChat> startFriendChat(std::string handle, mg_proto::friends::FriendProject project, std::string text);
    QCoro::Task<void> sendToFriendChat(std::string sessionId, std::string text);
    QCoro::Task<void> cancelFriendChat(std::string sessionId);
    QCoro::Task<void> removeFriendChat(std::string sessionId);
    QCoro::Task<void> approveFriendPrompt(std::string sessionId, std::string promptId);
    QCoro::Task<void> declineFriendPrompt(std::string sessionId, std::string promptId);

    void noteCreated(const AgentSession& session);
    bool isCreatedHere(const std::string& sessionId) const { return createdSessions_.contains(sessionId); }
    void closedTranscript(const std::string& sessionId) { createdSessions_.erase(sessionId); }

signals:
    void recordChanged();
    void stateChanged();
    void connectionsChanged();
    void infoChanged();
    void projectsChanged();
    void workspacesChanged();
    void foldersChanged();
    void sessionsChanged();
    void terminalsChanged();
    void journalsChanged();
    void journalsWithEarlierChanged();
    void journalStartsChanged();
    void sessionCommandsChanged();
    void viewsChanged();
    void preferencesChanged();
    void browserControlChanged();
    void hostSettingsChanged();
    void claudeAccountsChanged();
    void liveActivityChanged();
    void layoutsChanged();
    void panelsChanged();
    void schedulesChanged();
    void inboxChanged();
    void unityStatesChanged();
    void friendsChanged();
    void devicesChanged();

private:
    struct RunToken;

    QCoro::Task<void> run(std::shared_ptr<RunToken> token);
    QCoro::Task<HostConnection::Pointer> connect(std::shared_ptr<ConnectCancel> cancel);
    QCoro::Task<void> runCheck();
    QCoro::Task<void> loadSnapshot(HostConnection::Pointer connection);
    void restoreState(const HostSnapshot& snapshot, ConnectionState state);
    void adoptRelay();
    void reportShownChats();
    void setState(ConnectionState s);

    void appendJournal(JournalItem item);
    // One reload of a chat's newest page at a time; gaps seen meanwhile ask for one more.
    void reloadAfterGap(const std::string& sessionId);
    QCoro::Task<void> runGapReloads(std::string sessionId);
    void forgetJournal(const std::string& sessionId);
    void forgetSession(const std::string& sessionId);
    void alert(const AgentSession& from, const AgentSession& to);
    void alertNewRequests(const FriendsState& from, const FriendsState& to);
    void updateFriendChat(const FriendChat& chat);
    static std::vector<JournalItem> merged(std::vector<JournalItem> items);

    // The open connection, or HostConnectionError::closed.
    HostConnection::Pointer requireConnection() const;
    QCoro::Task<JSONValue> send(HostRequest request);
    QCoro::Task<void> saveWorkspaceLayout(WorkspaceLayout layout, std::optional<WorkspaceTab> selecting,
                                          std::string workspaceId);
    QCoro::Task<void> saveLayoutRetrying(LayoutDocument document);
    // A layout write, counted while it is on its way (see layoutWrites_).
    QCoro::Task<void> sendLayoutWrite(std::string scopeId, HostRequest request);
    void finishLayoutWrite(const std::string& scopeId);
    template <class T>
    QCoro::Task<T> request(HostRequest r);
    // Whether an event changed the record under this key after the serial was taken: a reply
    // that was cut before it then must not overwrite it.
    bool changedSince(const std::string& key, std::uint64_t serial) const;
    void noteEvent(std::string key);
    // Stores a record from a reply unless an event brought a newer one meanwhile.
    void storeSession(const AgentSession& session, std::uint64_t serial);
    void storeProject(const Project& project, std::uint64_t serial);
    void storeTerminal(const TerminalInfo& terminal, std::uint64_t serial);
    QCoro::Task<void> storePanel(HostRequest r);
    QCoro::Task<Schedule> storeSchedule(HostRequest r);
    void storeUpdate(const HostUpdate& update);
    // The project folders under `parentId` (none: the top level), by name as files sort, then id.
    std::vector<Folder> projectFolders(const std::optional<std::string>& parentId) const;
    void sendTerminalFrame(TerminalFrame::Op op, std::uint32_t terminalId, const QByteArray& payload);
    // Reads a whole chunked content from offset 0 in requests of 1 MiB, handing each chunk's bytes
    // to `receive`; `heldLimit`, where given, bounds the whole size.
    template <class Chunk, class Build, class Receive>
    QCoro::Task<Chunk> readChunks(Build build, Receive receive, std::optional<std::uint64_t> heldLimit);
    QCoro::Task<QByteArray> downloadAttachment(std::string attachmentId);
    QCoro::Task<void> runUpload(std::shared_ptr<AttachmentUpload> upload, std::optional<std::string> sessionId);

    // Tables: whole assignments notify only on a change; entries always notify.
    template <class K, class T>
    void assignTable(std::map<K, T>& table, std::map<K, T> value, void (HostModel::*signal)());
    template <class K, class T>
    void upsert(std::map<K, T>& table, const K& key, const T& value, void (HostModel::*signal)());
    template <class K, class T>
    void removeEntry(std::map<K, T>& table, const K& key, void (HostModel::*signal)());
    template <class T>
    void assign(T& field, T value, void (HostModel::*signal)());
    // The chat table's indexes, told of a chat held in it after it came or changed, before it
    // changes or goes, and after the whole table was replaced.
    void chatCame(const AgentSession& session);
    void chatGoing(const AgentSession& session);
    void chatsReplaced();
    // A run of a schedule held and not archived.
    bool isActiveRun(const AgentSession& session) const;

    std::string id_;
    HostRecord record_;
    ConnectionState state_;
    int connections_ = 0;
    std::optional<HostInfo> info_;
    std::map<std::string, Project> projects_;
    std::map<std::string, Workspace> workspaces_;
    std::map<std::string, Folder> folders_;
    std::map<std::string, AgentSession> sessions_;
    FreeChatIndex freeChatIndex_; // over sessions_, changed only beside it
    std::map<std::string, std::vector<const AgentSession*>> workspaceChats_; // the same
    std::map<std::string, std::uint64_t> workspaceChatRevisions_;
    std::uint64_t workspaceChatsChangedAt_ = 0;
    // Schedules' runs and friends' chats, by id, the same way: few among many chats, and asked
    // for on every change of any.
    std::vector<const AgentSession*> runChats_;
    std::vector<const AgentSession*> friendSessions_;
    std::map<std::uint32_t, TerminalInfo> terminals_;
    std::map<std::string, std::vector<JournalItem>> journals_;
    // Kept for forgotten chats too: a chat loaded again must not come back at an old number.
    std::map<std::string, JournalStamp> journalStamps_;
    std::uint64_t journalsReplacedAt_ = 0; // the version of every journal a restore brought
    void journalEdited(const std::string& id, bool appendedOnly = false);
    std::set<std::string> journalsWithEarlier_;
    std::map<std::string, std::int64_t> journalStarts_;
    std::map<std::string, std::vector<AvailableCommand>> sessionCommands_;
    std::vector<SidebarViewRecord> views_;
    UserPreferences preferences_;
    std::optional<BrowserControl> browserControl_;
    std::optional<HostSettings> hostSettings_;
    ClaudeAccounts claudeAccounts_;
    std::optional<LiveActivityState> liveActivity_;
    std::map<std::string, LayoutDocument> layouts_;
    // Layout writes of a scope still unanswered, and the last layout the host announced for it
    // meanwhile: the echo of an earlier write must not undo a later one shown here already, so
    // the announcement waits until the last write is answered (the host announces before it answers).
    struct LayoutWrites {
        int pending = 0;
        std::optional<LayoutDocument> announced;
    };
    std::map<std::string, LayoutWrites> layoutWrites_;
    std::map<std::string, AgentPanel> panels_;
    std::map<std::string, Schedule> schedules_;
    std::map<std::string, InboxMessage> inbox_;
    std::map<std::string, UnityState> unityStates_;
    std::optional<FriendsState> friends_;
    std::optional<std::vector<mg_proto::domain::Device>> devices_;

    HostConnection::Pointer connection_;
    std::shared_ptr<RunToken> runToken_;
    std::optional<OneShot<bool>> connectionCheck_;
    AttachmentBytes attachmentCache_;
    std::uint64_t heldReadLimit_ = defaultHeldReadLimit;
    std::map<std::string, Attachment> attachmentInfoCache_;
    std::map<std::string, int> attachmentReads_;
    // Saves running per destination, each with the callers waiting for it.
    std::map<QString, std::vector<OneShot<bool>>> attachmentSaves_;
    std::map<std::uint32_t, TerminalViewer> terminalViewers_;
    std::map<std::string, std::vector<JournalItem>> unloadedJournalItems_;
    std::map<std::string, bool> gapReloads_; // chats with a gap reload under way: whether another gap came
    std::set<std::string> createdSessions_;
    std::map<std::string, int> shownChats_;
    std::optional<std::set<std::string>> reportedShownChats_;
    bool isInBackground_ = false;
    bool alertsMuted_ = false; // while applying events queued before the load finished
    std::uint64_t eventSerial_ = 0;
    std::map<std::string, std::uint64_t> eventAt_;

    mg_crypto::KeyPair identity_;
    std::string clientName_;
    HostModelTimings timings_;
};

} // namespace mgkit
