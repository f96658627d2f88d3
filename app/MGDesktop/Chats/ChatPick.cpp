/*
 * Every trigger, whether the start-up timer, a setter or the host's session changes, runs the same
 * pick(), which works out host and chat afresh from the current state.
 */
#include "MGDesktop/Chats/ChatPick.hpp"

#include <QTimer>

#include "MGDesktop/Hosts/HostList.hpp"

namespace mgdesktop {

ChatPick::ChatPick(QObject* parent) : QObject(parent) {
    // The local host appears once the app has started: look again until it is there.
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        pick();
        if (host_) timer->stop();
    });
    timer->start();
}

void ChatPick::setAppModel(AppModel* app) {
    if (app_ == app) return;
    app_ = app;
    pick();
}

void ChatPick::setChatId(const QString& id) {
    if (chatId_ == id) return;
    chatId_ = id;
    pick();
}

void ChatPick::pick() {
    auto* host = app_ ? app_->hosts()->host("local") : nullptr;
    if (host != host_) {
        // Without this, a replaced host that still lives would keep triggering picks.
        disconnect(watch_);
        host_ = host;
        if (host) watch_ = connect(host, &mgkit::HostModel::sessionsChanged, this, &ChatPick::pick);
    }
    QString id;
    if (host_) {
        if (!chatId_.isEmpty()) {
            // A named chat the host lacks leaves the id empty, with no fallback to the latest one.
            if (host_->sessions().contains(chatId_.toStdString())) id = chatId_;
        } else {
            const mgkit::AgentSession* latest = nullptr;
            for (const auto& [key, s] : host_->sessions())
                if (!s.archived && (!latest || s.lastActivityAt > latest->lastActivityAt)) latest = &s;
            if (latest) id = QString::fromStdString(latest->id);
        }
    }
    // Emitted even for an unchanged id, since the app model, chat id and host properties share
    // this signal.
    if (id == sessionId_) return emit changed();
    sessionId_ = id;
    emit changed();
}

} // namespace mgdesktop
