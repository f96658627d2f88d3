// The sidebar's context menus and what their entries do: every request reports its failure
// through the app model's commandError.
#include <QDesktopServices>
#include <QUrl>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Chats/FreeChatsController.hpp"
#include "MGDesktop/Chats/FreeChatsModel.hpp"
#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGDesktop/Sidebar/OrchestratorRoleSheetForm.hpp"
#include "MGDesktop/Sidebar/SidebarMenus.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Model/UnityControlsModel.hpp"

namespace mgdesktop {

namespace {

using mgkit::qs;

// A subject is one of these prefixes followed by an id: lineSubject writes the first form and
// resolve reads all three. "result:" and "resultGroup:" part at the seventh character, so the
// order in which resolve tests them doesn't matter.
constexpr QStringView linePrefix = u"line:";
constexpr QStringView resultPrefix = u"result:";
constexpr QStringView resultGroupPrefix = u"resultGroup:";

// Takes the new editor, drops the old one, and clears the slot when the editor's sheet closes.
template <class Editor, class Setter>
bool replaceEditor(DesktopSidebarModel* owner, QPointer<Editor>& slot, Editor* editor, Setter set) {
    // Setting the same editor again must stop here; going on would schedule the deletion of the
    // very object the slot keeps.
    if (editor == slot.data()) return false;
    if (slot) {
        // Cut the old editor off from the owner first, so that nothing it still emits before its
        // deletion arrives. The deletion is deferred because this can run inside the editor's own
        // closed signal.
        QObject::disconnect(slot.data(), nullptr, owner, nullptr);
        slot->deleteLater();
    }
    slot = editor;
    if (editor) {
        // The owner becomes the parent, so an open editor is deleted along with the sidebar.
        editor->setParent(owner);
        // Closing calls the setter with null, which comes back through this function, deletes the
        // editor and announces the change. The slot is captured by reference, so it must be a
        // member of the owner, which is also the connection's context.
        QObject::connect(editor, &Editor::closed, owner, [owner, editor, &slot, set] {
            if (slot.data() == editor) (owner->*set)(nullptr);
        });
    }
    return true;
}

} // namespace

void DesktopSidebarModel::setCloneFoldersEditor(CloneFoldersSheetModel* editor) {
    // The method hands itself over as the setter, so a sheet that closes itself emits the same
    // change signal as a caller who sets null.
    if (replaceEditor(this, cloneFoldersEditor_, editor, &DesktopSidebarModel::setCloneFoldersEditor)) emit cloneFoldersEditorChanged();
}

void DesktopSidebarModel::setOrchestratorRoleEditor(OrchestratorRoleSheetModel* editor) {
    if (replaceEditor(this, orchestratorRoleEditor_, editor, &DesktopSidebarModel::setOrchestratorRoleEditor))
        emit orchestratorRoleEditorChanged();
}

// The subject carries the row's id and not its number, so it still finds the same line after rows
// were added or moved: id "a1" gives "line:a1". A row out of range gives an empty string, which
// resolve matches to nothing.
QString DesktopSidebarModel::lineSubject(int row) const {
    if (row < 0 || row >= lines_->count()) return {};
    return linePrefix.toString() + qs(lines_->rows()[static_cast<std::size_t>(row)].id);
}

// Searches only the results visible now, so the id of a result that has since left the list gives
// nullopt. The result is returned as a copy.
std::optional<mgkit::SearchResult> DesktopSidebarModel::result(const QString& id) const {
    if (!search_) return std::nullopt;
    for (auto& r : search_->visibleResults())
        if (qs(r.id) == id) return r;
    return std::nullopt;
}

// Looks the subject up afresh on each call and returns copies, so callers act on the present state
// and not on the one the menu was opened with.
DesktopSidebarModel::Subject DesktopSidebarModel::resolve(const QString& subject) const {
    auto* d = directory();
    if (!d) return {};
    if (subject.startsWith(linePrefix)) {
        // groupAt and itemAt check the range themselves, so the row needs no test here. A line
        // that is neither a group nor a workspace has no menu.
        const int row = lines_->indexOf(subject.mid(linePrefix.size()));
        if (auto g = groupAt(row)) return *g;
        if (auto i = itemAt(row)) return *i;
        return {};
    }
    if (subject.startsWith(resultGroupPrefix)) {
        // Only a workspace result's heading stands for its project group.
        auto r = result(subject.mid(resultGroupPrefix.size()));
        if (!r || !std::holds_alternative<mgkit::SearchTarget::Workspace>(r->target.value)) return {};
        if (auto g = d->projectGroup(r->target)) return *g;
        return {};
    }
    if (subject.startsWith(resultPrefix)) {
        auto r = result(subject.mid(resultPrefix.size()));
        if (!r) return {};
        // The directory turns what was found into what its menu acts on: a workspace, a chat with
        // its host, or a free chat. No target means no menu.
        auto target = d->menuTarget(r->target);
        if (!target) return {};
        if (const auto* item = std::get_if<mgkit::SidebarItem>(&target->value)) return *item;
        if (const auto* chat = std::get_if<mgkit::SearchMenuTarget::Chat>(&target->value))
            return ChatSubject{chat->host, chat->session};
        if (const auto* free = std::get_if<mgkit::FreeChatItem>(&target->value)) return *free;
    }
    return {};
}

// Builds the menu with the same functions that perform uses to check an action, so what is shown
// and what may run can't drift apart. Chats need a live host, because their menu is built from it.
QVariantList DesktopSidebarModel::menuOf(const QString& subject) const {
    auto* d = directory();
    if (!d) return {};
    const auto s = resolve(subject);
    if (const auto* g = std::get_if<mgkit::SidebarGroup>(&s)) return toVariant(groupMenu(*d, *g));
    if (const auto* i = std::get_if<mgkit::SidebarItem>(&s)) return toVariant(workspaceMenu(*d, *i));
    if (const auto* c = std::get_if<ChatSubject>(&s); c && c->host) return toVariant(chatMenu(*c->host, c->session));
    if (const auto* f = std::get_if<mgkit::FreeChatItem>(&s); f && f->host) return toVariant(freeChatMenu(*f));
    return {};
}

QString DesktopSidebarModel::emojiOf(const QString& subject) const {
    auto* d = directory();
    const auto s = resolve(subject);
    const auto* g = std::get_if<mgkit::SidebarGroup>(&s);
    // Workspaces, chats and groups without a project give an empty string, just as a project
    // without an emoji does. Callers can't tell these apart.
    if (!d || !g || !g->hostId || !g->projectId) return {};
    const auto project = d->project(*g->hostId, *g->projectId);
    return project && project->emoji ? qs(*project->emoji) : QString();
}

void DesktopSidebarModel::chooseEmoji(const QString& subject, const QString& kind, const QString& emoji) {
    auto* d = directory();
    const auto s = resolve(subject);
    const auto* g = std::get_if<mgkit::SidebarGroup>(&s);
    if (!d || !g || g->key != mgkit::GroupKey::project) return;
    mgkit::ProjectEmojiChoice choice;
    // For "none" the choice stays as default-constructed. An unknown kind returns, and so does
    // "emoji" with an empty emoji: it fails the first test, isn't "automatic", and isn't "none"
    // either.
    if (kind == "emoji" && !emoji.isEmpty()) choice = mgkit::ProjectEmojiChoice::chosen(emoji.toStdString());
    else if (kind == "automatic") choice.kind = mgkit::ProjectEmojiChoice::Case::automatic;
    else if (kind != "none") return;
    // The work may outlast the directory, so it holds a guarded pointer and tests it before the
    // call. The other requests here follow the same pattern.
    QPointer<mgkit::HostDirectory> dir = d;
    run(QStringLiteral("Could not change the emoji: "), [dir, choice, group = *g]() -> QCoro::Task<void> {
        if (dir) co_await dir->setEmoji(choice, group);
    });
}

// Resolves the subject and builds its menu again, then hands the action to the method for its
// kind. The text matters only to renames and new folders, so the two chat kinds don't receive it.
void DesktopSidebarModel::perform(const QString& subject, const QString& action, const QString& text) {
    if (!directory() || !app_) return;
    const auto s = resolve(subject);
    // An entry runs only when the menu would offer it now, enabled.
    auto offered = [&](const std::vector<MenuEntry>& entries) {
        // An action the menu doesn't list finds no entry and is refused like a disabled one.
        const auto* e = findEntry(entries, action);
        return e && e->enabled;
    };
    if (const auto* g = std::get_if<mgkit::SidebarGroup>(&s)) {
        if (offered(groupMenu(*directory(), *g))) performOnGroup(*g, action, text);
    } else if (const auto* i = std::get_if<mgkit::SidebarItem>(&s)) {
        if (offered(workspaceMenu(*directory(), *i))) performOnItem(*i, action, text);
    } else if (const auto* c = std::get_if<ChatSubject>(&s); c && c->host) {
        if (offered(chatMenu(*c->host, c->session))) performOnChat(*c, action);
    } else if (const auto* f = std::get_if<mgkit::FreeChatItem>(&s); f && f->host) {
        if (offered(freeChatMenu(*f))) performOnFreeChat(*f, action);
    }
}

// The last stop for both groups and workspaces: their own actions are tried first and whatever is
// left arrives here. An action unknown here too does nothing.
void DesktopSidebarModel::performFolderMove(const mgkit::FolderMember& member, const QString& action, const QString& text) {
    auto* d = directory();
    QPointer<mgkit::HostDirectory> dir = d;
    if (action == "newFolder") {
        // A folder's name is trimmed; a blank one creates nothing.
        const auto name = text.trimmed();
        if (name.isEmpty()) return;
        run(QStringLiteral("Could not create the folder: "), [dir, member, name = name.toStdString()]() -> QCoro::Task<void> {
            if (dir) co_await dir->moveToNewFolder(member, name);
        });
    } else if (action == "moveOut") {
        // No target folder means out of the present one.
        run(QStringLiteral("Could not move it: "), [dir, member]() -> QCoro::Task<void> {
            if (dir) co_await dir->move(member, std::nullopt);
        });
    } else if (action.startsWith("moveTo:")) {
        // "moveTo:" has seven characters, so "moveTo:f1" leaves "f1". The id must match a target
        // offered now other than the current one; otherwise nothing moves.
        const auto id = action.mid(7);
        for (const auto& t : d->moveTargets(member)) {
            if (t.id() != id || t.isCurrent) continue;
            // The target is copied into the work, because the list it comes from ends with this
            // loop while the request may still be running.
            run(QStringLiteral("Could not move it: "), [dir, member, t]() -> QCoro::Task<void> {
                if (dir) co_await dir->move(member, t);
            });
            return;
        }
    }
}

void DesktopSidebarModel::performOnGroup(const mgkit::SidebarGroup& g, const QString& action, const QString& text) {
    auto* d = directory();
    QPointer<mgkit::HostDirectory> dir = d;
    if (action == "markAllDone") {
        // The selections are gathered before the request starts, so a workspace that joins the
        // group meanwhile isn't marked.
        std::vector<mgkit::WorkspaceSelection> all;
        for (const auto& i : g.items()) all.push_back(i.selection());
        run(QStringLiteral("Could not mark the workspaces as done: "), [dir, all]() -> QCoro::Task<void> {
            if (dir) co_await dir->markDone(all);
        });
    } else if ((action == "pinProject" || action == "unpinProject") && g.hostId && g.projectId) {
        const bool pin = action == "pinProject";
        run(QStringLiteral("Could not change the pin: "), [dir, pin, host = *g.hostId, project = *g.projectId]() -> QCoro::Task<void> {
            if (dir) co_await dir->setPinned(pin, host, project);
        });
    } else if (action == "renameProject") {
        // Sent as typed: an empty name shows the folder's name again.
        run(QStringLiteral("Could not rename the project: "), [dir, g, name = text.toStdString()]() -> QCoro::Task<void> {
            if (dir) co_await dir->rename(g, name);
        });
    } else if (action == "cloneFolders") {
        // When make gives no editor, no sheet opens and one already open stays. Otherwise the
        // setter takes ownership of the new sheet.
        if (auto editor = mgkit::CloneFoldersEditorModel::make(*d, g)) setCloneFoldersEditor(new CloneFoldersSheetModel(std::move(editor)));
    } else if (action == "renameFolder" && g.folder && g.hostId) {
        // Unlike a project's name, a folder's name can't be blank: there is nothing to fall back
        // on, so the request isn't sent.
        const auto name = text.trimmed();
        if (name.isEmpty()) return;
        run(QStringLiteral("Could not rename the folder: "),
            [dir, folder = *g.folder, host = *g.hostId, name = name.toStdString()]() -> QCoro::Task<void> {
                if (dir) co_await dir->renameFolder(folder, host, name);
            });
    } else if (action == "deleteFolder" && g.folder && g.hostId) {
        run(QStringLiteral("Could not delete the folder: "), [dir, folder = *g.folder, host = *g.hostId]() -> QCoro::Task<void> {
            if (dir) co_await dir->removeFolder(folder, host);
        });
    } else if (auto member = mgkit::FolderMember::of(g)) {
        performFolderMove(*member, action, text);
    }
}

void DesktopSidebarModel::performOnItem(const mgkit::SidebarItem& item, const QString& action, const QString& text) {
    auto* d = directory();
    // The host may be null. Branches that need it test for it, and their actions then fall through
    // to performFolderMove, which ignores them. Marking as done, folding, revealing and folder
    // moves do without it.
    QPointer<mgkit::HostModel> host = d->host(item.hostId);
    QPointer<AppModel> app = app_;
    const auto workspaceId = item.workspace.id;
    if (action == "markDone") {
        std::vector<mgkit::WorkspaceSelection> one{item.selection()};
        QPointer<mgkit::HostDirectory> dir = d;
        run(QStringLiteral("Could not mark the workspace as done: "), [dir, one]() -> QCoro::Task<void> {
            if (dir) co_await dir->markDone(one);
        });
    } else if (action == "openOrchestratorChat" && host) {
        // Where the orchestrator's chat lives: its workspace's tab, or the Chats section.
        if (auto o = mgkit::orchestrator(*host, item.workspace)) app_->openChat(o->session, item.hostId);
    } else if (action == "editOrchestrator" && host) {
        setOrchestratorRoleEditor(OrchestratorRoleSheetForm::makeSheet(*host, item.workspace));
    } else if (action == "removeOrchestrator" && host) {
        run(QStringLiteral("Could not remove the orchestrator role: "), [host, workspaceId]() -> QCoro::Task<void> {
            // No role given means the workspace's role is taken away.
            if (host) co_await host->setOrchestratorRole(std::nullopt, workspaceId);
        });
    } else if (action == "toggleTree") {
        d->toggleTree(item);
    } else if (action == "reveal") {
        const auto path = qs(item.workspace.worktreePath);
        // A reveal function that was set takes the place of the desktop's own opening of the
        // folder.
        if (reveal) reveal(path);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } else if (action == "unity" && host) {
        auto controls = host->unityControls(item.workspace);
        // The editor action is worked out now and copied into the request. Without controls, or
        // without an action that fits them, nothing is sent.
        auto editorAction = controls ? mgkit::UnityControlsModel::make(*controls).editorAction() : std::nullopt;
        if (!editorAction) return;
        run(QStringLiteral("Could not reach Unity: "), [host, workspaceId, a = *editorAction]() -> QCoro::Task<void> {
            if (host) co_await host->performUnityEditorAction(a, workspaceId);
        });
    } else if (action == "removeWorkspace" && host) {
        // The selection goes only once the workspace is gone.
        const auto selection = item.selection();
        run(QStringLiteral("Could not remove the workspace: "), [host, app, selection]() -> QCoro::Task<void> {
            if (!host) co_return;
            // If this throws, the lines below don't run: the selection stays and run reports the
            // error.
            co_await host->removeWorkspace(selection.workspaceId, true);
            // The user may have picked another workspace during the wait, so the selection is
            // cleared only if it is still the removed one. The app model is tested again for the
            // same reason: it may be gone by now.
            if (app && app->selection() && *app->selection() == WorkspaceSelection{selection.hostId, selection.workspaceId})
                app->clearSelection();
        });
    } else {
        performFolderMove(mgkit::FolderMember::workspace(item.selection()), action, text);
    }
}

void DesktopSidebarModel::performOnFreeChat(const mgkit::FreeChatItem& item, const QString& action) {
    // As the Chats section's own menu does it.
    if (action == "moveFreeChat") {
        // The host is used without a test because perform lets a free chat through only when it
        // has one.
        app_->freeChats()->setSheet(FreeChatSheet::moveSheet({item.host->id(), item.session.id}));
    } else if (action == "archiveFreeChat") {
        FreeChatsController c(*app_);
        // The work holds its own copy of the controller, since the local one ends with this block.
        // The lambda is mutable so that archive can be called on that copy.
        c.perform([c, item]() mutable { return c.archive(item); });
    }
}

void DesktopSidebarModel::performOnChat(const ChatSubject& chat, const QString& action) {
    QPointer<mgkit::HostModel> host = chat.host;
    const auto sessionId = chat.session.id;
    if (action == "archiveChat") {
        run(QStringLiteral("Could not archive the chat: "), [host, sessionId]() -> QCoro::Task<void> {
            if (host) co_await host->archiveSession(sessionId);
        });
    } else if (action == "toggleOrchestratorChat") {
        // Asks for the opposite of the flag in the session that perform has just resolved. The
        // value is fixed here, so a change during the wait doesn't turn the request around.
        const bool enable = !chat.session.orchestrator;
        run(QStringLiteral("Could not change the orchestrator chat: "), [host, sessionId, enable]() -> QCoro::Task<void> {
            if (host) co_await host->setOrchestrator(sessionId, enable);
        });
    }
}

// ---- drag and drop ----

QString DesktopSidebarModel::dragPayload(int row) const {
    // The payload is the text form of a folder member, which drop reads back with fromPayload.
    // Lines that can't be in a folder give an empty string.
    if (auto item = itemAt(row)) return qs(mgkit::FolderMember::workspace(item->selection()).payload());
    if (auto g = groupAt(row))
        if (auto member = mgkit::FolderMember::of(*g)) return qs(member->payload());
    return {};
}

// What a drop means depends on the row: on a workspace it changes the order, on a group it hands
// the members to that group.
bool DesktopSidebarModel::drop(int row, const QStringList& payloads) {
    auto* d = directory();
    if (!d || !app_) return false;
    std::vector<mgkit::FolderMember> members;
    // Payloads that can't be read are left out, and the rest are still dropped.
    for (const auto& p : payloads)
        if (auto m = mgkit::FolderMember::fromPayload(p.toStdString())) members.push_back(*m);
    QPointer<AppModel> app = app_;
    // May be called after the drop has returned, so it guards the app model instead of using the
    // sidebar's pointer.
    auto failed = [app](const QString& error) {
        if (app) app->setCommandError(QStringLiteral("Could not move it: ") + error);
    };
    if (auto item = itemAt(row)) {
        // Workspaces can be placed by hand only while the list is in manual order; under another
        // order the drop is refused.
        if (d->definition().itemOrder != mgkit::ItemOrder::manual) return false;
        for (const auto& m : members)
            if (m.kind == mgkit::FolderMember::Case::workspace) d->move(mgkit::WorkspaceSelection{m.hostId, m.recordId}, *item, failed);
        return true;
    }
    auto g = groupAt(row);
    if (!g || members.empty()) return false;
    bool accepted = false;
    // The call stands before the "||" so that each member is dropped even after one was accepted.
    // With answers true then false, both calls are made and the result is true; the other way
    // round, the second call would be skipped.
    for (const auto& m : members) accepted = d->drop(m, *g, failed) || accepted;
    return accepted;
}

mgkit::HostModel* DesktopSidebarModel::hostOf(const QString& hostId) const {
    auto* d = directory();
    return d ? d->host(hostId.toStdString()) : nullptr;
}

} // namespace mgdesktop
