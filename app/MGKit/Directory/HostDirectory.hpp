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
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/HostRecord.hpp"
#include "MGKit/Directory/DirectoryPreferences.hpp"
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

// A pairing link the user must confirm before it takes effect.
struct PendingPairing {
    HostRecord record;
    bool knownHost = false; // the link changes a host already in the directory
    std::optional<QString> oldFingerprint, newFingerprint;
    bool keyChanged() const { return knownHost && oldFingerprint != newFingerprint; }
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
    void start();
    // Creates, wires and starts a model for the record; the directory owns it.
    HostModel* add(HostRecord record, bool atFront = false);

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

    // ---- summaries for the section buttons and the status bar ----
    SectionBadge inboxBadge() const { return SectionBadge::counting(unreadInboxCount()); }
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

private:
    void saveRemoteRecords();
    void introduce(HostModel& joined);
    void watchNetwork();
    void applyPairing(HostRecord record);
    void hold(PendingPairing pending);
    static void restart(HostModel& host);

    QString clientName_;
    DirectoryPreferences preferences_;
    std::optional<mg_crypto::KeyPair> identity_;
    std::vector<HostModel*> hosts_;
    std::vector<PendingPairing> pending_;
    std::optional<PushRegistration> pushRegistration_;
    mg_proto::json::Value sidebarDefinition_;
    std::set<std::string> collapsedGroups_;
    mg_proto::json::Value sidebarAppearance_;
    std::optional<QString> networkKey_;
    // Host ids whose pairing token is in the key store.
    std::set<std::string> storedTokens_;
    bool watching_ = false;
};

} // namespace mgkit
