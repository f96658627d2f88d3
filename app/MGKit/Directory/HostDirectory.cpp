/*
 * Keeps the list of host models and what is saved about them. start() loads the device identity,
 * rebuilds the saved remote hosts from settings and key store, then watches the network; adopt()
 * needs that identity and wires the callbacks through which hosts report back. Record changes lead
 * to saveRemoteRecords(), which writes the settings at once and leaves tokens to a single
 * background loop that compares wanted with stored ones. The directory may be gone after any wait,
 * so coroutines that use it afterwards hold a QPointer and test it first.
 */
#include "MGKit/Directory/HostDirectory.hpp"

#include <algorithm>
#include <deque>

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QPointer>

#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Crypto/Keychain.hpp"
#include "MGKit/Directory/NetworkWatch.hpp"

namespace mgkit {

Q_LOGGING_CATEGORY(lcDirectory, "orvel.mossy.gecko.directory")

namespace json = mg_proto::json;

namespace {

// The service half of each token's address in the key store; the account is the host id. Under
// another text the tokens already saved would not be found.
const QString tokenService = QStringLiteral("orvel.mossy.gecko.pairing-token");

// Lenient on purpose of the saved form: a missing value or one that is no array gives an empty
// set, and elements that are not strings are skipped.
std::set<std::string> stringSet(const std::optional<json::Value>& v) {
    std::set<std::string> out;
    if (!v || !v->is_array()) return out;
    for (const auto& e : v->as_array())
        if (e.is_string()) out.insert(e.as_string());
    return out;
}

} // namespace

HostDirectory::HostDirectory(QString clientName, DirectoryPreferences preferences, QObject* parent)
    : QObject(parent), clientName_(std::move(clientName)), preferences_(std::move(preferences)),
      keyStore_(Keychain::shared()) {
    sidebarDefinition_ = preferences_.decode(QStringLiteral("sidebarDefinition")).value_or(json::Value());
    collapsedGroups_ = stringSet(preferences_.decode(QStringLiteral("collapsedGroups")));
    sidebarAppearance_ = preferences_.decode(QStringLiteral("sidebarAppearance")).value_or(json::Value());
}

HostDirectory::~HostDirectory() {
    // Stopped while this object's members still exist: the QPointers in the host callbacks turn
    // null only in ~QObject, after those members are gone.
    for (auto* h : hosts_) h->stop();
}

// ---- start and hosts ----

QCoro::Task<void> HostDirectory::start() {
    QPointer<HostDirectory> self(this);
    // A shared pointer of its own keeps the store alive through the waits even if the directory is
    // destroyed.
    auto store = keyStore_;
    if (!identity_) {
        auto identity = co_await DeviceIdentity::load(store);
        if (!self) co_return;
        // Another start() may have set the identity during the wait. The first one stays, because
        // hosts may already have been made with it.
        if (!identity_) identity_ = std::move(identity);
    }
    std::deque<HostRecord> saved;
    if (auto v = preferences_.decode(QStringLiteral("hostRecords")))
        for (auto& r : HostRecord::readList(json::to_text(*v))) saved.push_back(std::move(r));
    // One record at a time, taken off the front: nothing is walked across the key store's waits.
    while (!saved.empty()) {
        auto r = std::move(saved.front());
        saved.pop_front();
        if (r.isLocal || r.id == "local") continue; // never saved; a hand-edited file is not trusted
        std::optional<QByteArray> token;
        try {
            // A failed read does not cost the user the host: it is added without a token.
            // storedTokens_ gets no entry either, so a later sync does not remove the item that
            // could not be read.
            token = co_await store->read(tokenService, qs(r.id));
        } catch (const std::exception& e) {
            qCWarning(lcDirectory, "Reading a pairing token failed: %s", e.what());
        }
        if (!self) co_return;
        if (token) {
            r.pairingToken = token->toStdString();
            // Noted before add(), so that a save caused by the new host finds wanted and stored
            // token equal and writes nothing back.
            self->storedTokens_[r.id] = *r.pairingToken;
        }
        self->add(std::move(r), false);
    }
    if (self) self->watchNetwork();
}

HostModel* HostDirectory::add(HostRecord record, bool atFront) {
    auto* h = adopt(std::move(record), atFront);
    // Only after adopt(): the callbacks are set and the host is in the list before the connection
    // can report anything.
    h->start();
    return h;
}

HostModel* HostDirectory::addSample(const HostSnapshot& snapshot) {
    HostRecord record;
    record.id = snapshot.info.hostId;
    record.name = snapshot.info.hostName;
    record.isLocal = record.id == "local";
    // Marked before adopt() announces the host, so that a save from then on already leaves it out.
    // A sample is restored as connected and never started.
    sampleHosts_.insert(record.id);
    // Nothing answers a sample host's journal reads, so a chat the sample gives no journal holds
    // an empty one instead of loading forever.
    HostSnapshot shown = snapshot;
    for (const auto& session : shown.sessions) shown.journals.try_emplace(session.id);
    auto* h = adopt(std::move(record), false);
    h->restore(shown, ConnectionState::connected());
    return h;
}

HostModel* HostDirectory::adopt(HostRecord record, bool atFront) {
    // Adding a host, sample or not, fails until the identity is there, normally through start().
    if (!identity_) throw Error(QStringLiteral("The device identity is not loaded yet."));
    auto* h = new HostModel(std::move(record), *identity_, clientName_.toStdString(), this);
    // The callbacks capture weak pointers because either object may be gone when one of them
    // fires.
    QPointer<HostModel> host(h);
    QPointer<HostDirectory> self(this);
    h->onRecordChanged = [self, host](const HostRecord&) {
        if (self && host) self->saveRemoteRecords();
    };
    h->onSessionAlert = [self, host](const AgentSession& s, SessionAlert a) {
        if (self && host && self->onSessionAlert) self->onSessionAlert(*host, s, a);
    };
    h->onLiveActivityChanged = [self, host] {
        if (self && host && self->onLiveActivityChanged) self->onLiveActivityChanged(*host);
    };
    h->onFriendAlert = [self, host](const FriendAlert& a) {
        if (self && host && self->onFriendAlert) self->onFriendAlert(*host, a);
    };
    h->onInboxMessage = [self, host](const InboxMessage& m) {
        if (self && host && self->onInboxMessage) self->onInboxMessage(*host, m);
    };
    h->onConnected = [self, host] {
        if (self && host) self->introduce(*host);
    };
    h->onPreferencesChanged = [self, host] {
        if (!self || !host) return;
        // A host that reports an older copy, or one edited elsewhere, brings the others up to date.
        self->save(self->userPreferences());
        // Tested again, since either may be gone by the time save() returns.
        if (self && host && self->onHostPreferencesChanged) self->onHostPreferencesChanged(*host);
    };
    // Set before add() starts the host, so the first connect already has it.
    h->pushRegistration = pushRegistration_;
    if (atFront)
        hosts_.insert(hosts_.begin(), h);
    else
        hosts_.push_back(h);
    // Comes after the insertion, so a listener that calls host() finds the new model.
    emit hostsChanged();
    return h;
}

HostModel* HostDirectory::host(const std::string& id) const {
    for (auto* h : hosts_)
        if (h->id() == id) return h;
    return nullptr;
}

void HostDirectory::saveRemoteRecords() {
    std::vector<HostRecord> records;
    // Rebuilt from nothing at each save: a token that is absent afterwards is one the sync has to
    // remove from the key store.
    wantedTokens_.clear();
    for (auto* h : hosts_) {
        // A copy, so taking the token out below leaves the model's own record with it.
        auto r = h->record();
        if (r.isLocal || sampleHosts_.count(r.id)) continue;
        // The token stays out of the settings file.
        if (r.pairingToken) wantedTokens_[r.id] = *std::exchange(r.pairingToken, std::nullopt);
        records.push_back(std::move(r));
    }
    preferences_.encode(QStringLiteral("hostRecords"), json::parse(HostRecord::writeList(records)));
    // One loop at a time. A running one reads wantedTokens_ again after each step and picks up
    // this change by itself; a second could let an older token land after a newer one.
    if (!syncingTokens_ && nextTokenStep()) {
        syncingTokens_ = true;
        syncTokens(this);
    }
}

// One difference at a time, writes before removals. With stored a=1, b=2 and wanted a=3, the first
// step writes a=3, the next removes b, and then there is none.
std::optional<HostDirectory::TokenStep> HostDirectory::nextTokenStep() const {
    for (const auto& [id, token] : wantedTokens_) {
        auto it = storedTokens_.find(id);
        if (it == storedTokens_.end() || it->second != token) return TokenStep{id, token};
    }
    for (const auto& [id, token] : storedTokens_)
        if (!wantedTokens_.contains(id)) return TokenStep{id, std::nullopt};
    return std::nullopt;
}

QCoro::Task<void> HostDirectory::syncTokens(QPointer<HostDirectory> self) {
    while (self) {
        // Worked out anew each turn, as a save may have changed the wanted tokens during the wait.
        // What gets noted below is the token that was sent, so a newer one still differs and is
        // written next.
        auto step = self->nextTokenStep();
        if (!step) {
            // No wait lies between finding nothing to do and clearing the flag, so a save cannot
            // slip in between and be left without a loop.
            self->syncingTokens_ = false;
            co_return;
        }
        auto store = self->keyStore_;
        try {
            if (step->token)
                co_await store->write(QByteArray::fromStdString(*step->token), tokenService, qs(step->hostId));
            else
                co_await store->remove(tokenService, qs(step->hostId));
        } catch (const std::exception& e) {
            qCWarning(lcDirectory, "Storing a pairing token failed: %s", e.what());
        }
        if (!self) co_return;
        // Settled either way: a failed call is not repeated until the token changes again.
        if (step->token)
            self->storedTokens_[step->hostId] = *step->token;
        else
            self->storedTokens_.erase(step->hostId);
    }
}

// ---- reconnection ----

void HostDirectory::restart(HostModel& host) { host.reconnect(); }

void HostDirectory::reconnectRemoteHosts() {
    for (auto* h : hosts_)
        if (!h->record().isLocal) restart(*h);
}

void HostDirectory::refreshConnections() {
    for (auto* h : hosts_) {
        if (h->record().isLocal) continue;
        if (h->isConnected()) {
            // Captures nothing and takes the host as a parameter: parameters are kept in the
            // coroutine's frame, while captures would die with the lambda at the end of this pass.
            // The task is not awaited, so the hosts are checked side by side.
            auto check = [](QPointer<HostModel> host) -> QCoro::Task<void> {
                if (host) co_await host->checkConnection();
            };
            check(h);
        } else {
            restart(*h);
        }
    }
}

void HostDirectory::networkChanged(const QString& key) {
    // The first key is only remembered. The keys A, A, B in turn cause one reconnect, at B, so
    // repeated notices of the same network leave the connections alone.
    if (networkKey_ && *networkKey_ != key) reconnectRemoteHosts();
    networkKey_ = key;
}

QString HostDirectory::currentNetworkKey() {
    QString reachability;
    // Null without a loaded backend; the key then rests on networkPathKey() with an empty text.
    // Otherwise reachability 4 and medium 1 pass "4/1" to it.
    if (auto* info = QNetworkInformation::instance())
        reachability = QString::number(int(info->reachability())) + QLatin1Char('/') +
                       QString::number(int(info->transportMedium()));
    return networkPathKey(reachability);
}

void HostDirectory::watchNetwork() {
    // A second start() must not connect the signals twice.
    if (watching_) return;
    watching_ = true;
    auto changed = [this] {
        // Handed to the event loop so the key is read after the system settled on the change.
        QMetaObject::invokeMethod(
            this, [this] { networkChanged(currentNetworkKey()); }, Qt::QueuedConnection);
    };
    // Every change of interfaces, addresses or routes (a new gateway), not only of the medium.
    auto* kernel = new NetworkWatch(this);
    connect(kernel, &NetworkWatch::changed, this, changed);
    // The order matters: instance() stays null until a backend has been loaded.
    const bool backend = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance();
    if (backend) {
        auto* info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this, changed);
        connect(info, &QNetworkInformation::transportMediumChanged, this, changed);
    }
    if (!backend && !kernel->isWatching())
        qCInfo(lcDirectory, "No network notifications: remote hosts reconnect on their own only");
    // Gives later changes a key to be compared with; when none was known before, nothing
    // reconnects.
    networkChanged(currentNetworkKey());
}

// ---- push registration ----

void HostDirectory::setPushRegistration(std::optional<PushRegistration> registration) {
    pushRegistration_ = std::move(registration);
    QPointer<HostDirectory> self(this);
    for (auto* h : hosts_) {
        // Left on the model as well, so it is there for the next connect if the call below fails
        // or the host is offline.
        h->pushRegistration = pushRegistration_;
        auto send = [](QPointer<HostDirectory> self, QPointer<HostModel> host) -> QCoro::Task<void> {
            if (!self || !host) co_return;
            try {
                co_await host->registerPush(self->pushRegistration_);
            } catch (const std::exception&) {
                // The host registers again after its next connect.
            }
        };
        send(self, h);
    }
}

// ---- sidebar values ----

void HostDirectory::setSidebarDefinition(json::Value definition) {
    // Saved even when nothing changed; the signal is sent for a real change only. The comparison
    // has to come before the move, which empties the argument.
    preferences_.encode(QStringLiteral("sidebarDefinition"), definition);
    if (definition == sidebarDefinition_) return;
    sidebarDefinition_ = std::move(definition);
    emit sidebarDefinitionChanged();
}

void HostDirectory::setCollapsedGroups(std::set<std::string> groups) {
    // The set goes out as an array of strings, the form stringSet() reads back in the constructor.
    json::Array a;
    for (const auto& g : groups) a.push_back(json::Value(g));
    preferences_.encode(QStringLiteral("collapsedGroups"), json::Value(std::move(a)));
    if (groups == collapsedGroups_) return;
    collapsedGroups_ = std::move(groups);
    emit collapsedGroupsChanged();
}

void HostDirectory::setSidebarAppearance(json::Value appearance) {
    preferences_.encode(QStringLiteral("sidebarAppearance"), appearance);
    if (appearance == sidebarAppearance_) return;
    sidebarAppearance_ = std::move(appearance);
    emit sidebarAppearanceChanged();
}

// ---- lookups ----

std::optional<Project> HostDirectory::project(const std::string& hostId, const std::string& projectId) const {
    auto* h = host(hostId);
    if (!h) return std::nullopt;
    auto it = h->projects().find(projectId);
    if (it == h->projects().end()) return std::nullopt;
    return it->second;
}

QString HostDirectory::hostSymbol(const std::string& hostId) const {
    auto* h = host(hostId);
    // A host that is unknown, or has sent no info yet, gets the server symbol too.
    if (h && h->info() && h->info()->kind == mg_proto::domain::HostKind::Mac) return QStringLiteral("laptopcomputer");
    return QStringLiteral("server.rack");
}

std::optional<AvailableHostUpdate> HostDirectory::updateAvailable(const std::string& hostId) const {
    auto* h = host(hostId);
    if (!h) return std::nullopt;
    return h->updateAvailable();
}

std::vector<HostModel*> HostDirectory::unhealthyHosts() const {
    std::vector<HostModel*> out;
    std::copy_if(hosts_.begin(), hosts_.end(), std::back_inserter(out), [](HostModel* h) { return !h->isConnected(); });
    return out;
}

bool HostDirectory::hasNoProjects() const {
    // Without any connected host, or without hosts at all, an empty project list proves nothing,
    // so the answer is no. With one connected, the projects of offline hosts count as well: a
    // single one makes it false.
    if (std::none_of(hosts_.begin(), hosts_.end(), [](HostModel* h) { return h->isConnected(); })) return false;
    return std::all_of(hosts_.begin(), hosts_.end(), [](HostModel* h) { return h->projects().empty(); });
}

QCoro::Task<void> HostDirectory::setPinned(bool pinned, std::string hostId, std::string projectId) {
    auto* h = host(hostId);
    // An unknown host id is reported like a closed connection, through the task the caller awaits.
    if (!h) throw HostConnectionError::closed();
    co_await h->setPinned(pinned, std::move(projectId));
}

QCoro::Task<void> HostDirectory::markDone(std::vector<WorkspaceSelection> workspaces) {
    QPointer<HostDirectory> self(this);
    for (const auto& w : workspaces) {
        if (!self) co_return;
        // Looked up again for each workspace, because a host may have left the list during the
        // previous wait.
        auto* h = host(w.hostId);
        if (!h) continue;
        auto it = h->workspaces().find(w.workspaceId);
        // Only workspaces in review move to done; those that are gone or have another status are
        // passed over silently.
        if (it == h->workspaces().end() || it->second.status != mg_proto::domain::WorkspaceStatus::Review) continue;
        WorkspacePatch patch;
        patch.status = std::optional(mg_proto::domain::WorkspaceStatus::Done);
        // One after the other: an update that throws ends the loop, with the earlier workspaces
        // already done and the later ones untouched.
        co_await h->updateWorkspace(w.workspaceId, std::move(patch));
    }
}

} // namespace mgkit
