/*
 * Carries out the actions on free chats and terminals against the app model and the item's host.
 * An action first adjusts the app's selection where needed and then awaits the host's request;
 * move() does it the other way round. Failures travel as exceptions to whoever awaits, or, through
 * perform(), into the FreeChatsModel.
 */
#include "MGDesktop/Chats/FreeChatsController.hpp"

#include <exception>
#include <QPointer>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Chats/FreeChatsModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {
namespace {

// The action is taken by value so that it lives in this coroutine's frame: a lambda coroutine
// reads its captures from the lambda object, which has to outlast every suspension. The model may
// be gone by the time of a failure, which is then dropped.
QCoro::Task<void> reporting(QPointer<FreeChatsModel> model, std::function<QCoro::Task<void>()> action) {
    try {
        co_await action();
    } catch (const std::exception& e) {
        if (model) model->setActionError(QString::fromUtf8(e.what()));
    }
}

} // namespace

std::vector<mgkit::HostModel*> FreeChatsController::hosts() const { return freeChatHosts(app_); }

// With a workspace selected on a host that is not connected, the result is the first connected
// host; "local" is tried only when there is no selection.
mgkit::HostModel* FreeChatsController::preferredHost() const {
    const auto connected = hosts();
    std::string preferred;
    if (app_.selection())
        preferred = app_.selection()->hostId;
    else if (app_.hosts()->host("local"))
        preferred = "local";
    if (!preferred.empty())
        for (auto* h : connected)
            if (h->id() == preferred) return h;
    return connected.empty() ? nullptr : connected.front();
}

// Host and terminal id must both match, so a terminal of the same number on another host stays
// selected. A failed request does not bring the selection back.
QCoro::Task<void> FreeChatsController::close(mgkit::FreeTerminalItem item) {
    const auto& sel = app_.selectedFreeTerminal();
    if (sel && sel->hostId == item.host->id() && sel->terminalId == item.terminal.id) app_.setSelectedFreeTerminal(std::nullopt);
    co_await item.host->closeTerminal(item.terminal.id);
}

QCoro::Task<void> FreeChatsController::archive(mgkit::FreeChatItem item) {
    const auto& sel = app_.selectedFreeChat();
    if (sel && sel->hostId == item.host->id() && sel->sessionId == item.session.id) app_.setSelectedFreeChat(std::nullopt);
    co_await item.host->archiveSession(item.session.id);
}

QCoro::Task<void> FreeChatsController::remove(mgkit::FreeChatItem item) {
    const auto& sel = app_.selectedFreeChat();
    if (sel && sel->hostId == item.host->id() && sel->sessionId == item.session.id) app_.setSelectedFreeChat(std::nullopt);
    co_await item.host->removeSession(item.session.id);
}

QCoro::Task<void> FreeChatsController::move(FreeChatSelection chat, std::string workspaceId) {
    // An exception from here on skips the lines after it, so the chat stays selected.
    QPointer<mgkit::HostModel> host = app_.hosts()->host(chat.hostId);
    if (!host) throw std::runtime_error("The chat's host is no longer known.");
    co_await host->moveSession(chat.sessionId, workspaceId);
    app_.setSelectedFreeChat(std::nullopt);
    // A chat that turns out to be a schedule's run opens as the run.
    app_.openInWorkspace(chat.hostId, chat.sessionId, workspaceId);
}

// The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its task
// object.
void FreeChatsController::perform(std::function<QCoro::Task<void>()> action) {
    reporting(app_.freeChats(), std::move(action));
}

} // namespace mgdesktop
