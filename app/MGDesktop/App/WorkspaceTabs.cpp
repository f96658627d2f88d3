// New chats and terminals in the last selected workspace, and new chats outside workspaces,
// from the menu.
#include <QPointer>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgdesktop {

namespace {

// The host is held weakly because it can be destroyed while a coroutine waits; the selection is a
// copy, so a later selection in the window doesn't redirect the new tab.
struct Target {
    QPointer<mgkit::HostModel> host;
    WorkspaceSelection selection;
};

// The remembered selection can outlast its host or workspace, so both are looked up again; empty
// when either is gone.
std::optional<Target> lastWorkspace(const AppModel& app) {
    const auto& last = app.lastSelection();
    if (!last) return std::nullopt;
    auto* h = app.hosts()->host(last->hostId);
    if (!h || !h->workspaces().contains(last->workspaceId)) return std::nullopt;
    return Target{h, *last};
}

} // namespace

bool AppModel::canOpenTabs() const { return lastWorkspace(*this).has_value(); }

QCoro::Task<void> AppModel::newChat() {
    auto target = lastWorkspace(*this);
    if (!target) co_return;
    QPointer<AppModel> self(this);
    try {
        auto agents = target->host->agents();
        const std::string agent = agents.empty() ? std::string("claude") : agents.front().id;
        auto session = co_await target->host->createSession(target->selection.workspaceId, agent, std::nullopt);
        // The wait may have outlived the app model or the host: open() needs the first and
        // selectTab() the second, so both are checked before either is used.
        if (!self || !target->host) co_return;
        open(target->selection, WorkspaceTab::session(session.id));
        // The tab is already open here by now, so a failure of this call still shows as a command
        // error but leaves the tab in place.
        co_await target->host->selectTab("workspace:" + target->selection.workspaceId, "session:" + session.id);
    } catch (...) {
        if (self) self->setCommandError(QString::fromStdString(mgkit::describe(std::current_exception())));
    }
}

QCoro::Task<void> AppModel::newTerminal() {
    auto target = lastWorkspace(*this);
    if (!target) co_return;
    QPointer<AppModel> self(this);
    try {
        auto terminal = co_await target->host->createTerminal(target->selection.workspaceId, 120, 32);
        if (!self || !target->host) co_return;
        // The numeric id becomes text for both the tab and the host's key: 7 gives "7" and
        // "terminal:7".
        const auto id = std::to_string(terminal.id);
        open(target->selection, WorkspaceTab{WorkspaceTab::Kind::terminal, id});
        co_await target->host->selectTab("workspace:" + target->selection.workspaceId, "terminal:" + id);
    } catch (...) {
        if (self) self->setCommandError(QString::fromStdString(mgkit::describe(std::current_exception())));
    }
}

void AppModel::newFreeChat() {
    if (!canStartFreeChat()) return;
    freeChats_->setSheet(FreeChatSheet::newChatSheet());
}

} // namespace mgdesktop
