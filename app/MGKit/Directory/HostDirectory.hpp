#pragma once
// Every host the app knows, one HostModel each: the local host first, then the paired remote
// hosts in the order they were paired. The directory starts, stops and restarts the models,
// saves the remote records, restarts the remote connections when the network changes,
// introduces connected hosts to each other and answers the lookups across hosts.
//
// Trust: a host joins only by pairing. A link for a new host opened from outside the app, and
// a link that would change a known host's key or addresses, wait as a pending pairing until
// the user confirms it. Unused pairing tokens live in the key store, not in the settings file.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/HostRecord.hpp"
#include "MGKit/Crypto/KeyStore.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/DirectoryPreferences.hpp"
#include "MGKit/Directory/FolderMember.hpp"
#include "MGKit/Search/SearchTarget.hpp"
#include "MGKit/Sidebar/SidebarAppearance.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"
#include "MGKit/Sidebar/SidebarInputs.hpp"
#include "MGKit/Sidebar/SidebarItem.hpp"
#include "MGKit/Sidebar/SidebarItemDetail.hpp"
#include "MGKit/Sidebar/SidebarLine.hpp"
#include "MGKit/Sidebar/SidebarNode.hpp"
#include "MGKit/Directory/InboxList.hpp"
#include "MGKit/Directory/SectionBadge.hpp"
#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RateLimitSources.hpp"

namespace mgkit {

// Texts of the empty-state card shown when no host has a project.
struct NoProjectsText {
    static inline const QString title = QStringLiteral("Add your first project");
    static inline const QString message = QStringLiteral("Add a git repository or folder to start working with agents.");
    static inline const QString action = QStringLiteral("Add Project\u2026");
};

// Texts of the confirmation before a host is removed.
struct RemoveHostText {
    static QString title(const QString& hostName) { return QStringLiteral("Remove ") + hostName + QStringLiteral("?"); }
    static inline const QString action = QStringLiteral("Remove Host\u2026");
    static inline const QString confirm = QStringLiteral("Remove");
    static inline const QString message = QStringLiteral(
        "This device forgets the host and its pairing, and a connected host drops this device. Pair again to use it.");
};

// Where a pairing link came from: typed or pasted in the app, or opened from outside it.
enum class PairingSource : std::uint8_t { inApp, outside };

// The thing a search result's context menu acts on: the same values the sidebar's and the
// chat lists' menus take.
struct SearchMenuTarget {
    struct Chat {
        HostModel* host = nullptr;
        AgentSession session;
    };
    std::variant<SidebarItem, Chat, FreeChatItem> value;
};

// A project's emoji from its menu: a chosen one, none, or one the host picks.
struct ProjectEmojiChoice {
    enum class Case : std::uint8_t { emoji, none, automatic };
    Case kind = Case::none;
    std::string emoji;
    static ProjectEmojiChoice chosen(std::string e) { return {Case::emoji, std::move(e)}; }
    friend bool operator==(const ProjectEmojiChoice&, const ProjectEmojiChoice&) = default;
};

// The manual orders to send so that `moved` stands just before `before` among `orders` (id and
// order): one change when a free number is there, else the list numbered anew in steps of 10.
std::vector<std::pair<std::string, std::int64_t>> manualOrderMoves(std::vector<std::pair<std::string, std::int64_t>> orders,
                                                                   const std::string& moved, const std::string& before);

// A pairing link the user must confirm before it takes effect.
struct PendingPairing {
    HostRecord record;
    bool knownHost = false; // the link changes a host already in the directory
    // hostKeyFingerprint() of the held key (known hosts only) and of the link's.
    std::optional<QString> oldFingerprint, newFingerprint;
    bool keyChanged() const { return knownHost && oldFingerprint != newFingerprint; }
    // The confirmation's text: the host, its address and, when the key changes, both fingerprints.
    QString question() const;
    friend bool operator==(const PendingPairing&, const PendingPairing&) = default;
};

class HostDirectory : public QObject {
    Q_OBJECT
    Q_PROPERTY(int hostCount READ hostCount NOTIFY hostsChanged)

public:
    // `preferences` defaults to the app's settings file under the profile's prefix.
    explicit HostDirectory(QString clientName, DirectoryPreferences preferences = DirectoryPreferences(),
                           QObject* parent = nullptr);
    ~HostDirectory() override;

    // Loads the device identity (throws its error), adds the saved remote hosts and starts the
    // network watch. Run once, before the local host is added.
    QCoro::Task<void> start();
    // Where the device key and the unused pairing tokens live; the app's keychain unless set.
    void setKeyStore(std::shared_ptr<KeyStore> store) { keyStore_ = std::move(store); }
    // Creates, wires and starts a model for the record; the directory owns it.
    HostModel* add(HostRecord record, bool atFront = false);
    // A model that never connects, holding the snapshot as if its host had sent it: for the
    // built-in sample. It is never saved with the remote hosts.
    HostModel* addSample(const HostSnapshot& snapshot);

    const std::vector<HostModel*>& hosts() const noexcept { return hosts_; }
    int hostCount() const noexcept { return static_cast<int>(hosts_.size()); }
    HostModel* host(const std::string& id) const;
    const std::optional<mg_crypto::KeyPair>& identity() const noexcept { return identity_; }
    // An identity given before start() is kept instead of loading the device's.
    void setIdentity(mg_crypto::KeyPair identity) { identity_ = std::move(identity); }
    const QString& clientName() const noexcept { return clientName_; }

    void reconnectRemoteHosts();
    // Pings the connected remote hosts and reconnects the others.
    void refreshConnections();
    // The network watch calls this with a key that changes with the network path; the first
    // key only records it.
    void networkChanged(const QString& key);
    // The key the network watch builds from the system's current view.
    static QString currentNetworkKey();

    const std::optional<PushRegistration>& pushRegistration() const noexcept { return pushRegistration_; }
    void setPushRegistration(std::optional<PushRegistration> registration);

    // Sidebar values, kept as their JSON form: a null definition is the standard one, a null
    // appearance hides nothing. A set always writes; it notifies only on a change.
    const mg_proto::json::Value& sidebarDefinition() const noexcept { return sidebarDefinition_; }
    void setSidebarDefinition(mg_proto::json::Value definition);
    const std::set<std::string>& collapsedGroups() const noexcept { return collapsedGroups_; }
    void setCollapsedGroups(std::set<std::string> groups);
    const mg_proto::json::Value& sidebarAppearance() const noexcept { return sidebarAppearance_; }
    void setSidebarAppearance(mg_proto::json::Value appearance);

    // ---- pairing and removal ----
    // Reads the link and adds the host, or holds it as a pending pairing (see the top). Throws
    // Error for a link that does not read, the id "local", or before start().
    void pair(const QString& link, PairingSource source = PairingSource::inApp);
    const std::vector<PendingPairing>& pendingPairings() const noexcept { return pending_; }
    // Applies or drops the pending pairing of that host id; false when none is held.
    bool confirmPairing(const std::string& hostId);
    bool rejectPairing(const std::string& hostId);
    // Leaves the directory at once; a connected host is asked to forget this device first.
    void removeHost(const std::string& hostId);

    // ---- lookups across hosts ----
    std::optional<Project> project(const std::string& hostId, const std::string& projectId) const;
    // "laptopcomputer" for a known host whose info says it is a Mac, else "server.rack".
    QString hostSymbol(const std::string& hostId) const;
    std::optional<AvailableHostUpdate> updateAvailable(const std::string& hostId) const;
    QCoro::Task<void> setPinned(bool pinned, std::string hostId, std::string projectId);
    // Moves the listed workspaces that are in review to done, one request after another; the
    // first failure ends it.
    QCoro::Task<void> markDone(std::vector<WorkspaceSelection> workspaces);

    // The login a chat where the user is uses: the named chat's, else the selected chat tab's
    // of the workspace, else the one a new chat of the workspace's project starts on.
    std::optional<ClaudeLoginRef> currentLogin(const LoginContext& context) const;
    // Every host's sources in host order, the current ones first.
    std::vector<RateLimitSource> rateLimitSources(const std::optional<ClaudeLoginRef>& current) const;

    // ---- one inbox over all hosts ----
    // Every host's messages, newest first; equal times keep host order.
    std::vector<InboxItem> inboxItems() const;
    InboxList inboxList() const { return InboxList{inboxItems()}; }
    std::optional<InboxItem> inboxItem(const InboxSelection& selection) const;
    int unreadInboxCount() const;
    // Host after host, each with unread messages; the first failure ends it.
    QCoro::Task<void> markAllInboxRead();

    // ---- the Dashboard: pinned panels of every host, oldest first ----
    std::vector<DashboardItem> dashboardItems() const;
    // Pinned or not.
    std::optional<DashboardItem> dashboardItem(const DashboardSelection& selection) const;

    // ---- free chats and free terminals ----
    // Every host's free chats, newest first; of one time, in the hosts' order, then each host's.
    std::vector<FreeChatItem> freeChatItems() const;
    // The same chats in the same order, lent to `visit(host, entry)` without a copy.
    void visitFreeChats(const std::function<void(HostModel&, const FreeChatIndex::Entry&)>& visit) const;
    std::vector<FreeChatItem> archivedFreeChatItems() const;
    // Host after host, each highest id first.
    std::vector<FreeTerminalItem> freeTerminalItems() const;
    // Also an archived one; never a chat that moved into a workspace.
    std::optional<FreeChatItem> freeChatItem(const FreeChatSelection& selection) const;
    std::optional<FreeTerminalItem> freeTerminalItem(const FreeTerminalSelection& selection) const;
    int unreadFreeChatCount() const;

    // ---- friends: through the connected hosts that hold the relay account ----
    std::vector<HostModel*> accountHosts() const;
    // The first account host; the friends screens act through it.
    HostModel* friendsHost() const;
    std::optional<mg_proto::friends::Account> account() const;
    // Once per handle (the earliest host's record), by handle as plain text.
    std::vector<mg_proto::friends::Friend> friends() const;
    std::optional<mg_proto::friends::Friend> friendNamed(const std::string& handle) const;
    std::vector<FriendRequest> incomingRequests() const;
    std::vector<FriendRequest> outgoingRequests() const;
    // Incoming requests plus the friends' prompts waiting for approval on every host.
    int friendsBadge() const;
    std::vector<OwnerFriendChat> ownerFriendChats(const std::optional<std::string>& handle) const;
    std::vector<SenderFriendChat> senderFriendChats(const std::string& handle) const;
    std::optional<OwnerFriendChat> ownerFriendChat(const std::string& hostId, const std::string& sessionId) const;
    std::optional<SenderFriendChat> senderFriendChat(const std::string& hostId, const std::string& sessionId) const;
    // Where a host without an account can take one from.
    HostModel* accountSource(const HostModel& host) const;
    // Exports the source's account and imports it on the destination; the secret stays in memory.
    QCoro::Task<void> copyAccount(HostModel* source, HostModel* destination);

    // ---- schedules ----
    // Active schedules host after host, each host's by name.
    std::vector<ScheduleItem> scheduleItems() const;
    // Latest archived first.
    std::vector<ScheduleItem> archivedScheduleItems() const;
    std::optional<ScheduleItem> scheduleItem(const std::string& hostId, const std::string& scheduleId) const;
    std::optional<ScheduleItem> scheduleItem(const ScheduleSelection& s) const { return scheduleItem(s.hostId, s.scheduleId); }
    std::vector<AgentSession> scheduleRuns() const;
    bool hasUnseenCheckFailure() const;
    int unreadRunCount() const;
    // Host after host, each with unread runs; the first failure ends it.
    QCoro::Task<void> markAllRunsRead();
    bool hasProjects() const;
    std::optional<AgentSession> session(const RunSelection& run) const;
    ChatPlace place(const std::string& sessionId, const WorkspaceSelection& in) const;
    // Moves the run into its workspace and returns that workspace.
    QCoro::Task<WorkspaceSelection> promote(RunSelection run);
    // "project · place", and " · host name" with more than one host.
    QString location(const ScheduleItem& item) const;

    // ---- folders: where members sit, where they may go, moves, renames and removals ----
    // Project folders are one tree across hosts, known by path; workspace folders live on
    // their project's host. No folder sits deeper than three levels.
    std::optional<std::string> containingFolderId(const FolderMember& member) const;
    // The project whose workspace folders the member lives in; none in the project-folder tree.
    std::optional<std::string> scope(const FolderMember& member) const;
    // Every host's project folder paths once, each folder before its subfolders.
    std::vector<FolderPath> projectFolderPaths() const;
    std::vector<FolderTarget> moveTargets(const FolderMember& member) const;
    bool canMoveToNewFolder(const FolderMember& member) const;
    // The copies at the path on the connected hosts and on the named host whatever its state.
    std::vector<std::pair<HostModel*, Folder>> projectFolderCopies(const FolderPath& path, const std::string& hostId) const;
    // Into the target, or out to the top level without one.
    QCoro::Task<void> move(FolderMember member, std::optional<FolderTarget> target);
    QCoro::Task<void> moveToNewFolder(FolderMember member, std::string name);
    // Whether the member may drop on the group; when it may, the move starts at once and a
    // failure reaches `failed` with its text.
    bool drop(const FolderMember& member, const SidebarGroup& group, std::function<void(const QString&)> failed);
    // On every copy of a project folder, or on the one workspace folder.
    QCoro::Task<void> renameFolder(Folder folder, std::string hostId, std::string name);
    QCoro::Task<void> removeFolder(Folder folder, std::string hostId);

    // ---- the sidebar's items and the questions its rows ask ----
    // The stored definition, the standard one when none is stored or it does not read.
    SidebarDefinition definition() const;
    SidebarAppearance appearance() const;
    // One item per workspace of every host, schedule worktrees left out.
    std::vector<SidebarItem> sidebarItems() const;
    // The items of one host; `tabs`: with their chat and panel rows.
    std::vector<SidebarItem> sidebarItems(const HostModel& host, bool tabs) const;
    SidebarDefinition shownSidebarDefinition() const { return definition().shown(hostCount()); }
    // The folder kinds the appearance shows.
    std::set<FolderKind> shownFolders() const { return appearance().shownFolders(); }
    // Built anew on every read.
    std::vector<SidebarNode> sidebarNodes() const;
    // The lines of the last build, built anew only when an input changed. Remembering them is
    // no change of the directory: nobody is told.
    std::shared_ptr<const std::vector<SidebarLine>> sidebarLines() const;
    void toggleCollapsed(const SidebarGroup& group) { toggleCollapsed(group.id); }
    void toggleCollapsed(const std::string& id);
    void toggleTree(const SidebarItem& item) { toggleCollapsed(item.treeId()); }
    bool isTreeFolded(const SidebarItem& item) const { return collapsedGroups_.contains(item.treeId()); }
    bool showsHosts() const;
    std::optional<QString> hostLabel(const SidebarGroup& group) const;
    SidebarItemDetail detail(const SidebarItem& item) const;
    std::optional<UnityState> unityState(const SidebarItem& item) const;
    // The same with the shown definition and the host flag read once for many rows.
    std::optional<QString> hostLabel(const SidebarGroup& group, const SidebarDefinition& shown, bool showsHosts) const;
    SidebarItemDetail detail(const SidebarItem& item, const SidebarDefinition& shown, bool showsHosts) const;
    std::optional<Workspace> workspace(const WorkspaceSelection& selection) const;

    // ---- search results' menus ----
    std::optional<SidebarItem> sidebarItem(const WorkspaceSelection& selection) const;
    SidebarGroup projectGroup(const SidebarItem& item) const;
    std::optional<SidebarGroup> projectGroup(const SearchTarget& target) const;
    std::optional<SearchMenuTarget> menuTarget(const SearchTarget& target) const;

    // ---- preferences shared by the hosts (the newest copy wins) and saved sidebar views ----
    UserPreferences userPreferences() const;
    void moveLane(WorkspaceStatus status, WorkspaceStatus target);
    void moveLane(WorkspaceStatus status, int by);
    void setArchiveAfter(std::optional<std::uint64_t> seconds);
    HostModel* primaryHost() const { return hosts_.empty() ? nullptr : hosts_.front(); }
    std::vector<SidebarViewRecord> savedViews() const;
    QCoro::Task<void> saveCurrentView(std::string name);
    // A view whose definition does not read changes nothing.
    void apply(const SidebarViewRecord& view);
    QCoro::Task<void> removeView(SidebarViewRecord view);
    // Milliseconds since the Unix epoch; tests set their own.
    std::function<std::int64_t()> wallClock;

    // ---- sidebar row actions ----
    QCoro::Task<void> rename(SidebarGroup project, std::string name);
    QCoro::Task<void> setEmoji(ProjectEmojiChoice choice, SidebarGroup project);
    // Puts the workspace just before the item in the manual order: the number before the item's
    // when it is free, else the project's workspaces numbered anew. Another host's row takes
    // nothing; a failed request reaches `failed`.
    void move(const WorkspaceSelection& selection, const SidebarItem& before,
              std::function<void(const QString&)> failed = {});

    // ---- summaries for the section buttons and the status bar ----
    SectionBadge inboxBadge() const { return SectionBadge::counting(unreadInboxCount()); }
    SectionBadge chatsBadge() const { return SectionBadge::counting(unreadFreeChatCount()); }
    SectionBadge schedulesBadge() const;
    SectionBadge friendsSectionBadge() const { return SectionBadge::counting(friendsBadge()); }
    StateStack chatsStates() const;
    StateStack schedulesStates() const { return stateStack(scheduleRuns()); }
    MobileTabItem mobileTab(MobileTab tab) const;
    std::vector<MobileTabItem> mobileTabs() const;
    // The hosts not connected (failed or still connecting), in directory order.
    std::vector<HostModel*> unhealthyHosts() const;
    // Some host is connected and no host, connected or not, holds a project.
    bool hasNoProjects() const;

    // Set once by the app shell.
    std::function<void(HostModel&, const AgentSession&, SessionAlert)> onSessionAlert;
    std::function<void(HostModel&)> onLiveActivityChanged;
    std::function<void(HostModel&, const FriendAlert&)> onFriendAlert;
    std::function<void(HostModel&, const InboxMessage&)> onInboxMessage;
    // A host's shared preferences changed (connected or reloaded).
    std::function<void(HostModel&)> onHostPreferencesChanged;

signals:
    void hostsChanged();
    void sidebarDefinitionChanged();
    void collapsedGroupsChanged();
    void sidebarAppearanceChanged();
    void pendingPairingsChanged();
    // A host refused a change the user made in the background (the lane order, the archive
    // time): the message says what and why.
    void preferencesSaveFailed(const QString& message);

private:
    void saveRemoteRecords();
    HostModel* adopt(HostRecord record, bool atFront);
    // Brings the key store to the wanted tokens, one call at a time, in a task of its own.
    static QCoro::Task<void> syncTokens(QPointer<HostDirectory> self);
    struct TokenStep {
        std::string hostId;
        std::optional<std::string> token; // none: remove
    };
    std::optional<TokenStep> nextTokenStep() const;
    void introduce(HostModel& joined);
    void watchNetwork();
    void applyPairing(HostRecord record);
    void hold(PendingPairing pending);
    static void restart(HostModel& host);
    std::int64_t nextPreferencesTime() const;
    // Sends the preferences to the connected hosts that hold an older copy; a refusal is told
    // through preferencesSaveFailed as `failure` and the host's reason, unless `failure` is empty.
    void save(const UserPreferences& preferences, const QString& failure = QString());
    HostModel& groupHost(const SidebarGroup& group) const;
    int height(const FolderMember& member) const;
    std::optional<FolderPath> containingFolderPath(const FolderMember& member) const;
    static bool precedes(const FolderPath& a, const FolderPath& b);
    std::vector<FolderTarget> workspaceFolderTargets(const FolderMember& member, const std::string& scope, int height,
                                                     const HostModel& host) const;
    QCoro::Task<void> moveToFolder(FolderMember member, std::optional<std::string> folderId);
    QCoro::Task<void> moveToProjectFolder(FolderMember member, std::optional<FolderPath> path);
    using CopyBody = std::function<QCoro::Task<void>(HostModel&, Folder)>;
    QCoro::Task<void> forEachCopy(Folder folder, std::string hostId, CopyBody body);
    std::function<QCoro::Task<void>()> dropTarget(const FolderMember& member, const SidebarGroup& group);

    QString clientName_;
    DirectoryPreferences preferences_;
    std::optional<mg_crypto::KeyPair> identity_;
    std::vector<HostModel*> hosts_;
    std::set<std::string> sampleHosts_;
    std::vector<PendingPairing> pending_;
    std::optional<PushRegistration> pushRegistration_;
    mg_proto::json::Value sidebarDefinition_;
    std::set<std::string> collapsedGroups_;
    mg_proto::json::Value sidebarAppearance_;
    struct SidebarCache {
        SidebarInputs inputs;
        std::shared_ptr<const std::vector<SidebarLine>> lines;
    };
    mutable std::optional<SidebarCache> sidebarCache_;
    // What a workspace row takes from its chats, kept while they do not change.
    struct WorkspaceChatsSummary {
        std::uint64_t revision = 0;
        AgentActivity activity = AgentActivity::Idle;
        bool unread = false;
        std::vector<SidebarSubagent> subagents;
    };
    mutable std::map<std::pair<const HostModel*, std::string>, WorkspaceChatsSummary> workspaceChatsSummaries_;
    std::optional<QString> networkKey_;
    std::shared_ptr<KeyStore> keyStore_;
    // Host id to pairing token: what the key store holds as far as the directory knows, and
    // what it must come to hold. The sync reads both afresh after every wait.
    std::map<std::string, std::string> storedTokens_, wantedTokens_;
    bool syncingTokens_ = false;
    bool watching_ = false;
};

} // namespace mgkit
