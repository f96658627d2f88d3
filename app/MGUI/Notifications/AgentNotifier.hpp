#pragma once
// The desktop notifications about chats, over org.freedesktop.Notifications on the session bus.
// A notification with the identifier of an earlier one replaces it (replaces_id); clicking it
// (the "default" action) opens its target. Nothing is posted while the app is in front and the
// target is already on screen, and nothing at all when no session bus answers. Servers may read
// markup in bodies, so bodies are escaped.

#include <functional>
#include <map>
#include <string>

#include <QDBusConnection>
#include <QObject>

#include "MGKit/Notifications/AgentNotifications.hpp"

namespace mgui {

class AgentNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* appName = "MossyGecko";

    explicit AgentNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    std::function<bool(const mgkit::NotificationTarget&)> isShowing = [](const mgkit::NotificationTarget&) { return false; };
    std::function<void(const mgkit::NotificationTarget&)> open = [](const mgkit::NotificationTarget&) {};
    // Whether the app is in front; by default the application's state.
    std::function<bool()> isActive;

    void post(mgkit::HostModel& host, const mgkit::AgentSession& session, mgkit::SessionAlert alert);
    void post(mgkit::HostModel& host, const mgkit::InboxMessage& message);
    void post(mgkit::HostModel& host, const mgkit::FriendAlert& alert);
    void post(const mgkit::AgentNotification& notification);

    // "&", "<" and ">" as entities.
    static QString escaped(const QString& text);
    bool hasBus() const { return bus_.isConnected(); }

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    QDBusConnection bus_;
    std::map<std::string, uint> ids_; // identifier → the server's id
    std::map<uint, mgkit::NotificationTarget> targets_;
};

} // namespace mgui
