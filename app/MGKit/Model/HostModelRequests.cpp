// One request method per user action. Each fails with "The connection closed." when there is no
// connection, throws every failure to the caller, and changes the tables only after a good reply
// (the few "before" changes are noted). A reply's record never replaces a newer one that an
// event brought while the request was out.
#include <exception>

#include <QString>

#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

// The serial is eventSerial_ as it stood before the request went out. If it was 7 and an event for
// this chat was noted at 8, the reply is the older word and is dropped; events for other chats do
// not matter, as the check is by key.
void HostModel::storeSession(const AgentSession& s, std::uint64_t serial) {
    if (changedSince(sessionKey(s.id), serial)) return;
    upsert(sessions_, s.id, s, &HostModel::sessionsChanged);
}

// The same rule as storeSession, with the project's own key.
void HostModel::storeProject(const Project& p, std::uint64_t serial) {
    if (changedSince(projectKey(p.id), serial)) return;
    upsert(projects_, p.id, p, &HostModel::projectsChanged);
}

// Terminals are often announced by an event before the reply that created them is handled; the key
// check then keeps the announced record.
void HostModel::storeTerminal(const TerminalInfo& t, std::uint64_t serial) {
    if (changedSince(terminalKey(t.id), serial)) return;
    upsert(terminals_, t.id, t, &HostModel::terminalsChanged);
}

// ---- layouts ----

QCoro::Task<std::optional<LayoutDocument>> HostModel::loadLayout(std::string scopeId) {
    // The model can be destroyed while a request is out. The QPointer turns null then, and after
    // each co_await it has to be checked before a member is touched.
    QPointer<HostModel> self(this);
    // Taken before the request is sent. Taken after the reply, it would already cover the events
    // that came meanwhile, and the older reply would replace them.
    auto serial = eventSerial_;
    auto r = HostRequest::layoutGet(scopeId);
    auto doc = co_await request<std::optional<LayoutDocument>>(std::move(r));
    if (!self) co_return doc;
    // A layout saved here or announced while the reply was on its way is newer than it.
    if (self->changedSince(layoutKey(scopeId), serial)) co_return doc;
    // No document in the reply means the host holds none for this scope, so the local entry goes
    // too.
    if (doc)
        upsert(layouts_, scopeId, *doc, &HostModel::layoutsChanged);
    else
        removeEntry(layouts_, scopeId, &HostModel::layoutsChanged);
    // The caller gets the host's reply as it came, even in the cases above where the table kept a
    // newer layout.
    co_return doc;
}

// Loads the two scopes one after the other, and a failure in the first does not stop the second.
QCoro::Task<void> HostModel::loadLayouts(Workspace workspace) {
    QPointer<HostModel> self(this);
    for (const auto& scope : {"project:" + workspace.projectId, "workspace:" + workspace.id}) {
        try {
            co_await loadLayout(scope);
        } catch (const std::exception&) {
            // A scope without its layout is shown with the default one.
        }
        // Checked after a failure as well as a success, since both can arrive once the model is
        // gone.
        if (!self) co_return;
    }
}

// Changes the table before the host has answered, so the tab switches at once. A QCoro task starts
// running when it is called, and up to its first wait this happens inside the caller's own call.
QCoro::Task<void> HostModel::selectTab(std::string scopeId, std::string tab) {
    auto it = layouts_.find(scopeId);
    // A scope not yet in the table gets an entry with no layout data, so that the chosen tab has a
    // place to be held.
    if (it == layouts_.end()) it = layouts_.emplace(scopeId, LayoutDocument{scopeId, mg_proto::json::Value(), std::nullopt}).first;
    it->second.selectedTab = tab;
    // Marks the scope as changed now, so a loadLayout reply already on its way counts as older and
    // leaves the new tab alone.
    noteEvent(layoutKey(scopeId));
    // Emitted by hand because the entry was changed in place and not through upsert.
    emit layoutsChanged();
    // The scope id is copied here because the next line moves it.
    auto r = HostRequest::layoutSelect(scopeId, std::move(tab));
    co_await sendLayoutWrite(std::move(scopeId), std::move(r));
}

// Like selectTab, shows the change first and sends it afterwards.
QCoro::Task<void> HostModel::saveLayout(LayoutDocument document) {
    auto local = document;
    // A document without a tab keeps the tab held for its scope, but only in the local copy. What
    // goes to the host is the document as the caller gave it.
    if (!local.selectedTab)
        if (auto held = layouts_.find(document.scopeId); held != layouts_.end()) local.selectedTab = held->second.selectedTab;
    // Noted so that a layout still being loaded for this scope cannot undo the save.
    noteEvent(layoutKey(local.scopeId));
    upsert(layouts_, local.scopeId, local, &HostModel::layoutsChanged);
    // Copied before the document is moved into the request, since the id is needed again for the
    // count of pending writes.
    auto scopeId = document.scopeId;
    auto r = HostRequest::layoutSet(std::move(document));
    co_await sendLayoutWrite(std::move(scopeId), std::move(r));
}

// Sends one layout write and counts it as pending until it is answered. Both selectTab and
// saveLayout go through here, so writes of either kind to one scope share a count.
QCoro::Task<void> HostModel::sendLayoutWrite(std::string scopeId, HostRequest request) {
    // Raised before the first wait, so that a second write started meanwhile finds this one
    // counted.
    ++layoutWrites_[scopeId].pending;
    QPointer<HostModel> self(this);
    std::exception_ptr failure;
    try {
        co_await send(std::move(request));
    } catch (...) {
        // The failure is held back so that the count falls on both paths; it is thrown on to the
        // caller below. Without that, one failed write would leave the scope pending for good.
        failure = std::current_exception();
    }
    if (self) self->finishLayoutWrite(scopeId);
    if (failure) std::rethrow_exception(failure);
}

void HostModel::finishLayoutWrite(const std::string& scopeId) {
    auto it = layoutWrites_.find(scopeId);
    // Only the last pending write goes on. With two out, the first answer takes the count from 2
    // to 1 and returns, and the second takes it to 0 and applies what was announced.
    if (it == layoutWrites_.end() || --it->second.pending > 0) return;
    // Moved out first, because erasing the entry destroys it.
    auto announced = std::move(it->second.announced);
    // Erased before the upsert below signals the change: a listener may start a new write for this
    // scope, which then begins with a count of its own.
    layoutWrites_.erase(it);
    // The host's newest word: the echo of the last write, a later one from elsewhere, or, after
    // a failed write, what the host still holds.
    if (announced) upsert(layouts_, scopeId, *announced, &HostModel::layoutsChanged);
}

// ---- directories ----

QCoro::Task<DirectoryListing> HostModel::listDirectory(std::optional<std::string> path, bool includeHidden) {
    auto r = HostRequest::directoryList(std::move(path), includeHidden);
    co_return co_await request<DirectoryListing>(std::move(r));
}

QCoro::Task<DirectoryEntry> HostModel::createDirectory(std::string path, std::string name) {
    auto r = HostRequest::directoryCreate(std::move(path), std::move(name));
    co_return co_await request<DirectoryEntry>(std::move(r));
}

// ---- projects ----

QCoro::Task<Project> HostModel::addProject(std::string path) {
    // Two requests follow one another here, so the model is checked after each.
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::projectAdd(std::move(path));
    auto project = co_await request<Project>(std::move(r));
    // The project exists on the host even if the model is gone, so the caller still gets it.
    if (!self) co_return project;
    // Stored before the workspaces are asked for, so that their project is already in the table
    // when they come in.
    storeProject(project, serial);
    // The project is added whatever happens next: a failed refresh of the workspaces is only
    // logged, and their events bring them anyway.
    try {
        auto list = co_await request<std::vector<Workspace>>(HostRequest::workspacesList);
        if (!self) co_return project;
        // Adds and updates only; a held workspace that the list lacks is not removed here.
        for (const auto& w : list) upsert(workspaces_, w.id, w, &HostModel::workspacesChanged);
    } catch (const std::exception& e) {
        qCWarning(lcHostModel, "Reloading the workspaces after adding a project failed: %s", e.what());
    }
    co_return project;
}

QCoro::Task<ImportReport> HostModel::importProjects(ImportSource source) {
    auto r = HostRequest::projectsImport(source, false);
    co_return co_await request<ImportReport>(std::move(r));
}

// No name and a blank name both ask the host for no name of its own: "  Api  " is sent as "Api",
// while three spaces are sent as no value.
QCoro::Task<void> HostModel::renameProject(std::string projectId, std::optional<std::string> name) {
    QPointer<HostModel> self(this);
    if (name) {
        auto trimmed = qs(*name).trimmed();
        name = trimmed.isEmpty() ? std::nullopt : std::optional<std::string>(trimmed.toStdString());
    }
    // The serial is read as close to the sending as possible, but still before it, which is what
    // storeProject relies on.
    auto serial = eventSerial_;
    auto r = HostRequest::projectRename(std::move(projectId), std::move(name));
    auto project = co_await request<Project>(std::move(r));
    if (self) storeProject(project, serial);
}

QCoro::Task<void> HostModel::setEmoji(std::optional<std::string> emoji, std::string projectId) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::projectSetEmoji(std::move(projectId), std::move(emoji));
    auto project = co_await request<Project>(std::move(r));
    // The reply is the whole project, so storing it also brings other fields that changed on the
    // host.
    if (self) storeProject(project, serial);
}

QCoro::Task<void> HostModel::pickEmojiAutomatically(std::string projectId) {
    // The reply must read as a project; the new emoji itself comes with the host's event.
    auto r = HostRequest::projectAutoEmoji(std::move(projectId));
    (void)co_await request<Project>(std::move(r));
}

QCoro::Task<void> HostModel::setPinned(bool pinned, std::string projectId) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::projectPin(std::move(projectId), pinned);
    auto project = co_await request<Project>(std::move(r));
    if (self) storeProject(project, serial);
}

QCoro::Task<void> HostModel::setCloneFolders(std::optional<std::vector<std::string>> folders, std::string projectId) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::projectSetCloneFolders(std::move(projectId), std::move(folders));
    auto project = co_await request<Project>(std::move(r));
    if (self) storeProject(project, serial);
}

// Changes no table: success says only that the host accepted the move, and the held project still
// has its old folder when this returns. The other methods that just send work the same way.
QCoro::Task<void> HostModel::moveProject(std::string projectId, std::optional<std::string> folderId) {
    auto r = HostRequest::projectMove(std::move(projectId), std::move(folderId));
    co_await send(std::move(r));
}

// The project and what belongs to it stay in the tables when this returns; callers must not take
// success to mean that the entry is gone.
QCoro::Task<void> HostModel::removeProject(std::string projectId) {
    auto r = HostRequest::projectRemove(std::move(projectId));
    co_await send(std::move(r));
}

QCoro::Task<std::vector<GitBranch>> HostModel::branches(std::string projectId) {
    auto r = HostRequest::projectBranches(std::move(projectId));
    co_return co_await request<std::vector<GitBranch>>(std::move(r));
}

// ---- folders ----

QCoro::Task<Folder> HostModel::createFolder(std::string name, std::optional<std::string> parentId,
                                            std::optional<std::string> projectId) {
    QPointer<HostModel> self(this);
    auto r = HostRequest::folderCreate(std::move(name), std::move(parentId), std::move(projectId));
    auto folder = co_await request<Folder>(std::move(r));
    // Stored before the caller resumes, so folderChain can already find the folder by its id.
    if (self) upsert(folders_, folder.id, folder, &HostModel::foldersChanged);
    co_return folder;
}

QCoro::Task<void> HostModel::renameFolder(std::string folderId, std::string name) {
    auto r = HostRequest::folderRename(std::move(folderId), std::move(name));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::moveFolder(std::string folderId, std::optional<std::string> parentId) {
    auto r = HostRequest::folderMove(std::move(folderId), std::move(parentId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::removeFolder(std::string folderId) {
    auto r = HostRequest::folderRemove(std::move(folderId));
    co_await send(std::move(r));
}

// ---- workspaces ----

QCoro::Task<Workspace> HostModel::createWorkspace(std::string projectId, std::string branch,
                                                  std::optional<std::string> baseRef) {
    QPointer<HostModel> self(this);
    auto r = HostRequest::workspaceCreate(std::move(projectId), std::move(branch), std::move(baseRef));
    auto w = co_await request<Workspace>(std::move(r));
    // Stored before the caller resumes, so a view can open the returned workspace by id at once.
    if (self) upsert(workspaces_, w.id, w, &HostModel::workspacesChanged);
    co_return w;
}

QCoro::Task<void> HostModel::updateWorkspace(std::string workspaceId, WorkspacePatch patch) {
    auto r = HostRequest::workspaceUpdate(std::move(workspaceId), std::move(patch));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::moveWorkspace(std::string workspaceId, std::optional<std::string> folderId) {
    auto r = HostRequest::workspaceMove(std::move(workspaceId), std::move(folderId));
    co_await send(std::move(r));
}

// The flag goes to the host as given; nothing on this side touches the worktree.
QCoro::Task<void> HostModel::removeWorkspace(std::string workspaceId, bool deleteWorktree) {
    auto r = HostRequest::workspaceRemove(std::move(workspaceId), deleteWorktree);
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::leaveWorkspace(std::string workspaceId) {
    auto r = HostRequest::workspaceLeave(std::move(workspaceId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::refreshPullRequest(std::string workspaceId) {
    auto r = HostRequest::workspacePullRequest(std::move(workspaceId), true);
    co_await send(std::move(r));
}

QCoro::Task<ReclaimReport> HostModel::reclaimDiskSpace() {
    auto r = HostRequest::workspacesReclaim(std::nullopt, std::nullopt, false);
    co_return co_await request<ReclaimReport>(std::move(r));
}

// ---- runs, inbox, preferences, views ----

QCoro::Task<void> HostModel::markRunsRead(std::optional<std::string> scheduleId) {
    auto r = HostRequest::scheduleMarkRunsRead(std::move(scheduleId));
    co_await send(std::move(r));
}

// Turns a schedule's run into an ordinary chat. After the host agrees, scheduleId is cleared on
// the chat and on its workspace: the first makes isWorkspaceChat accept it, the second makes
// isListed show the workspace.
QCoro::Task<void> HostModel::promoteRun(std::string sessionId) {
    QPointer<HostModel> self(this);
    auto r = HostRequest::sessionPromote(sessionId);
    co_await send(std::move(r));
    if (!self) co_return;
    // Looked up only after the reply, since the chat may have been removed while the request was
    // out.
    auto chat = sessions_.find(sessionId);
    if (chat == sessions_.end()) co_return;
    // Edited as a copy and put back through upsert. Clearing scheduleId on the held record
    // directly would leave it filed in runChats_, because chatGoing uses that field to find the
    // list.
    auto session = chat->second;
    session.scheduleId.reset();
    upsert(sessions_, sessionId, session, &HostModel::sessionsChanged);
    // A run without a workspace is finished here.
    if (!session.workspaceId) co_return;
    auto w = workspaces_.find(*session.workspaceId);
    if (w == workspaces_.end()) co_return;
    auto workspace = w->second;
    workspace.scheduleId.reset();
    upsert(workspaces_, workspace.id, workspace, &HostModel::workspacesChanged);
}

QCoro::Task<void> HostModel::markAllInboxRead() {
    QPointer<HostModel> self(this);
    co_await send(HostRequest::inboxMarkAllRead);
    if (!self) co_return;
    // Copied out first, because upsert changes inbox_ and signals listeners, which should not
    // happen in the middle of a loop over that table.
    std::vector<InboxMessage> held;
    for (const auto& [id, m] : inbox_) held.push_back(m);
    for (auto& m : held) {
        m.read = true;
        upsert(inbox_, m.id, m, &HostModel::inboxChanged);
    }
}

QCoro::Task<void> HostModel::savePreferences(UserPreferences preferences) {
    QPointer<HostModel> self(this);
    // Shown before the host answers, and done ahead of the next line, which moves the preferences
    // away.
    assign(preferences_, preferences, &HostModel::preferencesChanged);
    auto r = HostRequest::preferencesSet(std::move(preferences));
    auto saved = co_await request<UserPreferences>(std::move(r));
    // The host's reply has the last word and replaces the values assigned above.
    if (self) assign(preferences_, std::move(saved), &HostModel::preferencesChanged);
}

QCoro::Task<void> HostModel::saveView(SidebarViewRecord view) {
    auto r = HostRequest::viewSave(std::move(view));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::removeView(std::string viewId) {
    auto r = HostRequest::viewRemove(std::move(viewId));
    co_await send(std::move(r));
}

// ---- chats ----

void HostModel::noteCreated(const AgentSession& session) {
    // Puts a new chat in the tables with an empty journal, so that views find a journal for it
    // without a first load. Any journal held under the same id is replaced.
    upsert(sessions_, session.id, session, &HostModel::sessionsChanged);
    journals_.insert_or_assign(session.id, std::vector<JournalItem>{});
    journalEdited(session.id);
    emit journalsChanged();
    // Remembers that this chat was created from here, as opposed to one that came with an event.
    createdSessions_.insert(session.id);
}

QCoro::Task<AgentSession> HostModel::createSession(std::optional<std::string> workspaceId, std::string agentId,
                                                   std::optional<ChatAccount> account) {
    // The new chat is noted only if the model is still there; the caller gets the session either
    // way.
    QPointer<HostModel> self(this);
    auto r = HostRequest::sessionCreate(std::move(workspaceId), std::move(agentId), std::move(account));
    auto session = co_await request<AgentSession>(std::move(r));
    if (self) noteCreated(session);
    co_return session;
}

QCoro::Task<void> HostModel::markSessionRead(std::string sessionId) {
    auto r = HostRequest::sessionMarkRead(std::move(sessionId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::markSessionUnread(std::string sessionId) {
    auto r = HostRequest::sessionMarkUnread(std::move(sessionId));
    co_await send(std::move(r));
}

QCoro::Task<AgentSession> HostModel::moveSession(std::string sessionId, std::string workspaceId) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::sessionMove(std::move(sessionId), std::move(workspaceId));
    auto session = co_await request<AgentSession>(std::move(r));
    // The reply carries the chat with its new workspaceId, and storing it is what makes sessionsIn
    // list it under that workspace.
    if (self) storeSession(session, serial);
    co_return session;
}

QCoro::Task<AgentSession> HostModel::fork(std::string sessionId, std::int64_t upToSeq) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::sessionFork(std::move(sessionId), upToSeq);
    auto session = co_await request<AgentSession>(std::move(r));
    // Stored under the id in the reply, not the one passed in. Unlike createSession this does not
    // go through noteCreated, so no empty journal is put in for the fork.
    if (self) storeSession(session, serial);
    co_return session;
}

QCoro::Task<void> HostModel::clearFork(std::string sessionId) {
    auto r = HostRequest::sessionClearFork(std::move(sessionId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::setDraft(std::string sessionId, std::optional<ChatDraft> draft) {
    auto r = HostRequest::sessionSetDraft(std::move(sessionId), std::move(draft));
    co_await send(std::move(r));
}

// Returns when the host has answered the request; no journal entry is written on this side.
QCoro::Task<void> HostModel::prompt(std::string sessionId, std::vector<PromptContent> content) {
    auto r = HostRequest::sessionPrompt(std::move(sessionId), std::move(content));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::cancel(std::string sessionId) {
    auto r = HostRequest::sessionCancel(std::move(sessionId));
    co_await send(std::move(r));
}

// No accountId is passed on as no value. The updated session in the reply is what claudeAccount
// then reads.
QCoro::Task<void> HostModel::setAccount(std::string sessionId, std::optional<std::string> accountId) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::sessionSetAccount(std::move(sessionId), std::move(accountId));
    auto session = co_await request<AgentSession>(std::move(r));
    if (self) storeSession(session, serial);
}

// The switch shows its new state only once the reply is stored; a failure leaves the held session
// as it was.
QCoro::Task<void> HostModel::setLimitRetry(std::string sessionId, bool enabled) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::sessionSetLimitRetry(std::move(sessionId), enabled);
    auto session = co_await request<AgentSession>(std::move(r));
    if (self) storeSession(session, serial);
}

QCoro::Task<void> HostModel::setOrchestrator(std::string sessionId, bool enabled) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::sessionSetOrchestrator(std::move(sessionId), enabled);
    auto session = co_await request<AgentSession>(std::move(r));
    if (self) storeSession(session, serial);
}

// The role belongs to the workspace, not to a chat, and no table is changed here.
QCoro::Task<void> HostModel::setOrchestratorRole(std::optional<OrchestratorRole> role, std::string workspaceId) {
    co_await send(HostRequest::workspaceSetOrchestratorRole(std::move(workspaceId), std::move(role)));
}

QCoro::Task<void> HostModel::setMode(std::string sessionId, std::string modeId) {
    auto r = HostRequest::sessionSetMode(std::move(sessionId), std::move(modeId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::setConfig(std::string sessionId, std::string configId, std::string value) {
    auto r = HostRequest::sessionSetConfig(std::move(sessionId), std::move(configId), std::move(value));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::cancelSubagent(std::string sessionId, std::string subagentSessionId) {
    auto r = HostRequest::sessionCancelSubagent(std::move(sessionId), std::move(subagentSessionId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::stopBackgroundTask(std::string sessionId, std::string taskId) {
    auto r = HostRequest::sessionStopBackgroundTask(std::move(sessionId), std::move(taskId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::cancelAlarm(std::string sessionId, std::string alarmId) {
    auto r = HostRequest::sessionAlarmCancel(std::move(sessionId), std::move(alarmId));
    co_await send(std::move(r));
}

// The promptId names which of the chat's open questions is answered; it is passed on without a
// check against the held tables.
QCoro::Task<void> HostModel::answer(std::string sessionId, std::string promptId, PromptAnswer answer) {
    auto r = HostRequest::sessionAnswer(std::move(sessionId), std::move(promptId), std::move(answer));
    co_await send(std::move(r));
}

// ---- Claude accounts and providers ----

QCoro::Task<ClaudeAccountAdded> HostModel::addClaudeAccount(std::string name) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::claudeAccountAdd(std::move(name));
    auto added = co_await request<ClaudeAccountAdded>(std::move(r));
    // Only the terminal of the reply is stored here. The list in claudeAccounts_ is not touched,
    // so claudeAccount may not know the new account yet.
    if (self) storeTerminal(added.terminal, serial);
    co_return added;
}

QCoro::Task<TerminalInfo> HostModel::logInClaudeAccount(std::optional<std::string> accountId) {
    QPointer<HostModel> self(this);
    auto serial = eventSerial_;
    auto r = HostRequest::claudeAccountLogin(std::move(accountId));
    auto terminal = co_await request<TerminalInfo>(std::move(r));
    // The login runs in a terminal on the host. Storing it before returning lets the caller look
    // up its title and state by id.
    if (self) storeTerminal(terminal, serial);
    co_return terminal;
}

QCoro::Task<void> HostModel::moveClaudeLogin(ClaudeLoginMove move) {
    QPointer<HostModel> self(this);
    auto r = HostRequest::claudeAccountMove(move.accountId, move.position);
    auto accounts = co_await request<ClaudeAccounts>(std::move(r));
    // The reply is the whole list in its new order, so it replaces claudeAccounts_ in one step.
    if (self) assign(claudeAccounts_, std::move(accounts), &HostModel::claudeAccountsChanged);
}

QCoro::Task<void> HostModel::removeClaudeAccount(std::string accountId) {
    auto r = HostRequest::claudeAccountRemove(std::move(accountId));
    co_await send(std::move(r));
}

// Both requests answer with the same kind of list. Like the three methods below, this keeps
// nothing in the model, so callers must hold on to the result.
QCoro::Task<std::vector<ProviderInfo>> HostModel::providers(bool updateCatalog) {
    co_return co_await request<std::vector<ProviderInfo>>(updateCatalog ? HostRequest::providersRefresh
                                                                        : HostRequest::providersList);
}

QCoro::Task<std::vector<ProviderInfo>> HostModel::saveProvider(ProviderConfig config) {
    auto r = HostRequest::providerSet(std::move(config));
    co_return co_await request<std::vector<ProviderInfo>>(std::move(r));
}

QCoro::Task<std::vector<ProviderInfo>> HostModel::resetProvider(std::string id) {
    auto r = HostRequest::providerReset(std::move(id));
    co_return co_await request<std::vector<ProviderInfo>>(std::move(r));
}

QCoro::Task<std::vector<ProviderInfo>> HostModel::installProvider(std::string id, bool allowUnverified) {
    // Only a yes is sent: false becomes an absent field and not an explicit no.
    auto r = HostRequest::providerInstall(std::move(id), allowUnverified ? std::optional<bool>(true) : std::nullopt);
    co_return co_await request<std::vector<ProviderInfo>>(std::move(r));
}

} // namespace mgkit
