// Loading a host's whole state after each connection, restoring a snapshot value, and telling
// the host about this device.
#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

namespace json = mg_proto::json;

namespace {

// Any error from the send passes straight through, so a caller with no catch of its own ends
// there. The connection and the request are taken by value because both must live in the coroutine
// frame while the reply is awaited; a reference to a caller's temporary could dangle.
QCoro::Task<json::Value> fetch(HostConnection::Pointer c, HostRequest r) {
    auto v = co_await c->send(std::move(r));
    co_return v.toProto();
}

// A kind an older host does not serve yet leaves its table empty instead of failing the load, so
// such a host stays usable.
bool notServedYet(const HostConnectionError& e) {
    // Both tests must hold: the same words from another error case, or a Remote error with other
    // words, still count as failures. Only the end of the text is compared, so anything in front
    // of it may vary, but the ending must match to the letter.
    return e.errorCase() == HostConnectionError::Case::Remote &&
           std::string_view(e.what()).ends_with("is not available on this host yet");
}

// `unserved` stands in for the reply and goes through the same decoding, so each caller must pass
// a value of the shape it decodes afterwards: an array where it reads a list, an encoded record
// where it reads a record.
QCoro::Task<json::Value> fetchIfServed(HostConnection::Pointer c, HostRequest r, json::Value unserved) {
    // Copied first, because `r` is moved into the send and the log line below runs after that.
    const std::string method(r.method());
    try {
        auto v = co_await c->send(std::move(r));
        co_return v.toProto();
    } catch (const HostConnectionError& e) {
        if (!notServedYet(e)) throw;
    }
    qCDebug(lcHostModel, "The host does not serve %s yet", method.c_str());
    co_return unserved;
}

QCoro::Task<json::Value> fetchOptional(HostConnection::Pointer c, HostRequest r) {
    return fetchIfServed(std::move(c), std::move(r), json::Value());
}

// A list read into its records, keyed, where the reply is read (off the GUI thread for a large
// one): tens of thousands of chats never hold up the window. `keyOf` touches only its record.
template <class K, class T, class KeyOf>
QCoro::Task<std::map<K, T>> fetchTable(HostConnection::Pointer c, HostRequest r, std::string what, KeyOf keyOf) {
    const std::string method(r.method());
    // A large list's records are read as it is parsed; a small one's from its parsed value.
    auto early = std::make_shared<std::map<K, T>>();
    // Both callbacks must fill and empty the same map, and std::function copies what it holds, so
    // the map sits behind a shared pointer. Capturing it by value would give each callback its own
    // copy, and the records gathered here would never reach `read`.
    std::function<void(json::Value&&)> element = [early, what, keyOf](json::Value&& e) {
        putListed(*early, e, what, keyOf);
    };
    // Hands takeKeyed both the parsed value and whatever `element` has gathered so far. The
    // gathered map is moved out, so `read` is good for one call only.
    std::function<std::map<K, T>(json::Value&)> read = [early, what, keyOf](json::Value& v) {
        return takeKeyed<K, T>(v, what, keyOf, std::move(*early));
    };
    try {
        // The callbacks may run off the GUI thread, so they capture no model state; the caller
        // stores the finished map after this await resumes.
        co_return co_await c->requestRead<std::map<K, T>>(std::move(r), std::move(read), std::move(element));
    } catch (const HostConnectionError& e) {
        if (!notServedYet(e)) throw;
    }
    qCDebug(lcHostModel, "The host does not serve %s yet", method.c_str());
    // The caller assigns this empty map like any other reply, so rows held from before are dropped
    // too.
    co_return std::map<K, T>{};
}

template <class T>
std::string idOf(const T& r) {
    return r.id;
}

} // namespace

// Requests run strictly one after another, and each section awaits, checks that the model still
// exists, then stores. When one throws, the tables before it already hold the new data and those
// after it keep their old contents.
QCoro::Task<void> HostModel::loadSnapshot(HostConnection::Pointer c) {
    // The coroutine does not keep the model alive, so the model may be destroyed during any await.
    // Every resumption, including those that land in a catch block, must test `self` before
    // touching a member. `c` is a parameter and stays valid throughout.
    QPointer<HostModel> self(this);
    // Each reply is stored before the next request goes out; a failure ends the load.
    auto v = co_await fetch(c, HostRequest::hostInfo);
    if (!self) co_return;
    // Stored before adoptRelay, which reads info_, and before the unity states further down, which
    // are requested only when it is set.
    assign(info_, decodeRecord<std::optional<HostInfo>>(v), &HostModel::infoChanged);
    adoptRelay();

    auto projectsRead =
        co_await fetchTable<std::string, Project>(c, HostRequest::projectsList, "projects", idOf<Project>);
    if (!self) co_return;
    assignTable(projects_, std::move(projectsRead), &HostModel::projectsChanged);

    auto workspacesRead = co_await fetchTable<std::string, Workspace>(c, HostRequest::workspacesList, "workspaces",
                                                                      idOf<Workspace>);
    if (!self) co_return;
    assignTable(workspaces_, std::move(workspacesRead), &HostModel::workspacesChanged);

    auto foldersRead =
        co_await fetchTable<std::string, Folder>(c, HostRequest::foldersList, "folders", idOf<Folder>);
    if (!self) co_return;
    assignTable(folders_, std::move(foldersRead), &HostModel::foldersChanged);

    auto sessionsRead = co_await fetchTable<std::string, AgentSession>(c, HostRequest::sessionsList, "sessions",
                                                                       idOf<AgentSession>);
    if (!self) co_return;
    assignTable(sessions_, std::move(sessionsRead), &HostModel::sessionsChanged);
    {
        // Chats removed on the host while the app was away lose their held state; friends'
        // chats are not in the host's own list and keep theirs.
        std::set<std::string> gone;
        // The ids are gathered before anything is forgotten, so the maps are not being iterated
        // while forgetSession works, and an id found in both is handled once. With journals for a
        // and b and commands for b and c, the set is a, b, c; if sessions_ lists a and c is a
        // friend's chat, only b is forgotten.
        for (const auto& [id, items] : journals_) gone.insert(id);
        for (const auto& [id, commands] : sessionCommands_) gone.insert(id);
        for (const auto& id : gone)
            if (!sessions_.contains(id) && !friendChat(id)) forgetSession(id);
    }

    auto terminalsRead = co_await fetchTable<std::uint32_t, TerminalInfo>(
        c, HostRequest::terminalsList, "terminals", [](const TerminalInfo& t) { return t.id; });
    if (!self) co_return;
    assignTable(terminals_, std::move(terminalsRead), &HostModel::terminalsChanged);

    auto panelsRead =
        co_await fetchTable<std::string, AgentPanel>(c, HostRequest::panelsList, "panels", idOf<AgentPanel>);
    if (!self) co_return;
    assignTable(panels_, std::move(panelsRead), &HostModel::panelsChanged);

    auto schedulesRead =
        co_await fetchTable<std::string, Schedule>(c, HostRequest::schedulesList, "schedules", idOf<Schedule>);
    if (!self) co_return;
    assignTable(schedules_, std::move(schedulesRead), &HostModel::schedulesChanged);

    auto inboxRead = co_await fetchTable<std::string, InboxMessage>(c, HostRequest::inboxList, "inbox",
                                                                    idOf<InboxMessage>);
    if (!self) co_return;
    assignTable(inbox_, std::move(inboxRead), &HostModel::inboxChanged);

    // An unserved list decodes as an empty array, so views_ ends up empty.
    v = co_await fetchIfServed(c, HostRequest::viewsList, json::Value(json::Array{}));
    if (!self) co_return;
    assign(views_, decodeEach<SidebarViewRecord>(v, "views"), &HostModel::viewsChanged);

    v = co_await fetchIfServed(c, HostRequest::preferencesGet, encodeRecord(preferences_));
    if (!self) co_return;
    assign(preferences_, decodeRecord<UserPreferences>(v), &HostModel::preferencesChanged);

    v = co_await fetchOptional(c, HostRequest::browserControlGet);
    if (!self) co_return;
    assign(browserControl_, decodeRecord<std::optional<BrowserControl>>(v), &HostModel::browserControlChanged);

    v = co_await fetchOptional(c, HostRequest::hostSettingsGet);
    if (!self) co_return;
    assign(hostSettings_, decodeRecord<std::optional<HostSettings>>(v), &HostModel::hostSettingsChanged);

    v = co_await fetchIfServed(c, HostRequest::claudeAccountsList, encodeRecord(ClaudeAccounts{}));
    if (!self) co_return;
    assign(claudeAccounts_, decodeRecord<ClaudeAccounts>(v), &HostModel::claudeAccountsChanged);

    v = co_await fetchOptional(c, HostRequest::liveActivityGet);
    if (!self) co_return;
    assign(liveActivity_, decodeRecord<std::optional<LiveActivityState>>(v), &HostModel::liveActivityChanged);
    // Called on every load that gets this far, after the new value is in place.
    if (onLiveActivityChanged) onLiveActivityChanged();

    // Without host info the request is skipped and unityStates_ keeps what it held.
    if (info_) {
        auto unityStatesRead = co_await fetchTable<std::string, UnityState>(
            c, HostRequest::unityStatesList, "unity states", [](const UnityState& u) { return u.workspaceId; });
        if (!self) co_return;
        assignTable(unityStates_, std::move(unityStatesRead), &HostModel::unityStatesChanged);
    }

    v = co_await fetchOptional(c, HostRequest::friendsGet);
    if (!self) co_return;
    assign(friends_, decodeRecord<std::optional<FriendsState>>(v), &HostModel::friendsChanged);

    // Registrations and refreshes are best effort: the host is usable without them.
    if (pushRegistration) {
        // Even a lost connection is only logged here. The load then goes on, and the first journal
        // or command request on the closed connection is what ends it.
        try {
            co_await c->perform(HostRequest::deviceRegisterPush(pushRegistration));
        } catch (const std::exception& e) {
            if (!self) co_return;
            qCWarning(lcHostModel, "Registering for push failed: %s", e.what());
        }
        if (!self) co_return;
    }
    if (liveActivityRegistration) {
        try {
            co_await c->perform(HostRequest::deviceRegisterLiveActivity(liveActivityRegistration));
        } catch (const std::exception& e) {
            if (!self) co_return;
            qCWarning(lcHostModel, "Registering for live activities failed: %s", e.what());
        }
        if (!self) co_return;
    }

    // The ids are copied because journals_ can change during each await, and setJournal and
    // forgetJournal work on journals while the loop runs; a map iterator held across that could
    // become invalid.
    std::vector<std::string> held;
    for (const auto& [id, items] : journals_) held.push_back(id);
    for (const auto& id : held) {
        auto request = friendChat(id) ? HostRequest::friendChatJournal(id, std::nullopt)
                                      : HostRequest::sessionJournal(id, std::nullopt);
        // Declared outside the try so that only fetching and decoding are covered by the catch; an
        // error while storing the page is not mistaken for a failed refresh.
        std::optional<JournalPage> page;
        try {
            auto reply = co_await fetch(c, std::move(request));
            page = decodeRecord<std::optional<JournalPage>>(reply);
        } catch (const std::exception& e) {
            if (!self) co_return;
            // On a closed connection every remaining request would fail as well, so the error ends
            // the load. On an open one only this chat is skipped: if the second of three fails,
            // the first and third are refreshed and the second keeps its old journal.
            if (!c->isOpen()) throw;
            qCWarning(lcHostModel, "Refreshing a journal failed: %s", e.what());
            continue;
        }
        if (!self) co_return;
        // An empty optional is the host's answer that there is no such journal, unlike a failure,
        // which leaves the held one alone.
        if (page)
            setJournal(*page, id);
        else
            forgetJournal(id); // the chat is gone: so is its journal
    }

    // Filled only after the journal loop, so chats whose commands were dropped during those awaits
    // are not asked about. It is a copy for the same reason as `held`.
    std::vector<std::string> known;
    for (const auto& [id, commands] : sessionCommands_) known.push_back(id);
    for (const auto& id : known) {
        std::optional<std::vector<AvailableCommand>> commands;
        try {
            auto request = HostRequest::sessionCommands(id);
            auto reply = co_await fetch(c, std::move(request));
            commands = decodeRecord<std::optional<std::vector<AvailableCommand>>>(reply);
        } catch (const std::exception& e) {
            if (!self) co_return;
            if (!c->isOpen()) throw;
            qCWarning(lcHostModel, "Refreshing a chat's commands failed: %s", e.what());
            continue;
        }
        if (!self) co_return;
        if (commands)
            sessionCommands_.insert_or_assign(id, *commands);
        else
            sessionCommands_.erase(id);
        // Emitted once for each chat that was answered, even when its commands are unchanged.
        emit sessionCommandsChanged();
    }
}

// Brings the stored record's relay in line with the latest host info, and touches nothing when the
// two already agree, so ordinary reconnections do not report a record change.
void HostModel::adoptRelay() {
    std::optional<QUrl> announced;
    if (info_ && info_->relay) {
        QUrl url(qs(*info_->relay), QUrl::StrictMode);
        // Only a WebSocket URL with a host counts. An https URL, or a wss one with no host, leaves
        // `announced` empty, exactly as if no relay had been named.
        if (url.isValid() && (url.scheme() == "ws" || url.scheme() == "wss") && !url.host().isEmpty()) announced = url;
    }
    // A local host's record is left as it is, whatever its info announces.
    if (record_.isLocal) return;
    // A host that stops announcing a relay, or announces one that does not read, loses the
    // stored one: the host itself no longer registers there.
    if (announced == record_.relay) return;
    // The change is made on a copy so that setRecord receives the complete new record while
    // record_ still holds the old one. The callback is then given record_, the value the model
    // really holds afterwards.
    auto r = record_;
    r.relay = announced;
    setRecord(r);
    if (onRecordChanged) onRecordChanged(record_);
}

void HostModel::restore(const HostSnapshot& snapshot, ConnectionState state) { restoreState(snapshot, std::move(state)); }

// Runs without suspending, so no reply can interleave with it. Browser control, host settings,
// Claude accounts and live activity are not assigned here and keep their values; the relay in the
// record is not touched either.
void HostModel::restoreState(const HostSnapshot& s, ConnectionState state) {
    assign(info_, std::optional<HostInfo>(s.info), &HostModel::infoChanged);
    assignTable(projects_, keyed<std::string>(s.projects, idOf<Project>), &HostModel::projectsChanged);
    assignTable(workspaces_, keyed<std::string>(s.workspaces, idOf<Workspace>), &HostModel::workspacesChanged);
    assignTable(folders_, keyed<std::string>(s.folders, idOf<Folder>), &HostModel::foldersChanged);
    assignTable(sessions_, keyed<std::string>(s.sessions, idOf<AgentSession>), &HostModel::sessionsChanged);
    assignTable(terminals_, keyed<std::uint32_t>(s.terminals, [](const TerminalInfo& t) { return t.id; }),
                &HostModel::terminalsChanged);
    // Equal journals get no new version and no signal. When they differ, the version is set before
    // the signal so that listeners already see it.
    if (journals_ != s.journals) {
        journals_ = s.journals;
        journalsReplacedAt_ = nextJournalVersion();
        emit journalsChanged();
    }
    assign(journalsWithEarlier_, std::set<std::string>{}, &HostModel::journalsWithEarlierChanged);
    // A journal starts at the `seq` of its first item: items 40, 41, 42 give 40. An empty journal
    // gets no entry at all, since it has no first item to read.
    std::map<std::string, std::int64_t> starts;
    for (const auto& [id, items] : s.journals)
        if (!items.empty()) starts[id] = items.front().seq;
    assign(journalStarts_, std::move(starts), &HostModel::journalStartsChanged);
    assign(sessionCommands_, s.sessionCommands, &HostModel::sessionCommandsChanged);
    assignTable(layouts_, keyed<std::string>(s.layouts, [](const LayoutDocument& l) { return l.scopeId; }),
                &HostModel::layoutsChanged);
    assignTable(panels_, keyed<std::string>(s.panels, idOf<AgentPanel>), &HostModel::panelsChanged);
    assignTable(schedules_, keyed<std::string>(s.schedules, idOf<Schedule>), &HostModel::schedulesChanged);
    assignTable(inbox_, keyed<std::string>(s.inbox, idOf<InboxMessage>), &HostModel::inboxChanged);
    assign(views_, s.views, &HostModel::viewsChanged);
    assign(preferences_, s.preferences, &HostModel::preferencesChanged);
    assignTable(unityStates_, keyed<std::string>(s.unityStates, [](const UnityState& u) { return u.workspaceId; }),
                &HostModel::unityStatesChanged);
    assign(friends_, s.friends, &HostModel::friendsChanged);
    // Emptied first so that no attachment from the previous state outlives the restore.
    attachmentCache_.clear();
    for (const auto& [id, bytes] : s.attachments) attachmentCache_.put(id, bytes);
    // Set last, so whoever reacts to the state change finds the restored tables in place.
    setState(std::move(state));
}

// A failure reaches the awaiting caller, whereas the same request inside loadSnapshot is only
// logged. The pushRegistration member is not updated, so the next load sends whatever that holds.
QCoro::Task<void> HostModel::registerPush(std::optional<PushRegistration> registration) {
    auto c = requireConnection();
    co_await c->perform(HostRequest::deviceRegisterPush(std::move(registration)));
}

QCoro::Task<void> HostModel::registerLiveActivity(std::optional<LiveActivityRegistration> registration) {
    auto c = requireConnection();
    co_await c->perform(HostRequest::deviceRegisterLiveActivity(std::move(registration)));
}

} // namespace mgkit
