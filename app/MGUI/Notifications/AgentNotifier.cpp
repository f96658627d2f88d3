/*
 * Turns session, inbox and friend events into D-Bus Notify calls and routes the server's signals
 * back to the app. The typed overloads let MGKit build the notification, or none, and hand it to
 * the final overload, which sends it without waiting. The reply fills two maps: one lets a later
 * post replace an earlier one, the other finds what a click should open. A close signal removes
 * the id from both.
 */
#include "MGUI/Notifications/AgentNotifier.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace mgui {

Q_LOGGING_CATEGORY(lcNotifications, "orvel.mossy.gecko.notifications", QtInfoMsg)

AgentNotifier::AgentNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    // Set before the bus check, so the default exists even when the constructor returns early.
    isActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    if (!bus_.isConnected()) return;
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(service),
                 QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(service),
                 QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
}

QString AgentNotifier::escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    // A single pass over the input, so the ampersand of an entity just written is not escaped
    // again.
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

void AgentNotifier::post(mgkit::HostModel& host, const mgkit::AgentSession& session, mgkit::SessionAlert alert) {
    if (auto n = mgkit::sessionNotification(host, session, alert)) post(*n);
}

void AgentNotifier::post(mgkit::HostModel& host, const mgkit::InboxMessage& message) {
    if (auto n = mgkit::inboxNotification(host, message)) post(*n);
}

void AgentNotifier::post(mgkit::HostModel& host, const mgkit::FriendAlert& alert) {
    if (auto n = mgkit::friendNotification(host, alert)) post(*n);
}

void AgentNotifier::post(const mgkit::AgentNotification& n) {
    if (!bus_.isConnected()) return;
    // Suppressed only when both callbacks are set and both return true; the default isShowing
    // returns false, so by default nothing is held back here.
    if (isActive && isActive() && isShowing && isShowing(n.target)) return;
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                               QString::fromLatin1(service), QStringLiteral("Notify"));
    QVariantMap hints;
    if (n.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    const auto known = ids_.find(n.identifier);
    // Zero asks the server for a new notification instead of a replacement.
    const uint replaces = known == ids_.end() ? 0u : known->second;
    // The order and D-Bus types are fixed by Notify: the empty string is the icon, the action list
    // pairs a key with its label, and -1 leaves the expiry to the server.
    call << QString::fromLatin1(appName) << replaces << QString() << n.title << escaped(n.body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = n.identifier, target = n.target](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    qCDebug(lcNotifications, "Notify failed: %s", qPrintable(reply.error().message()));
                    return;
                }
                const uint id = reply.value();
                // A server may answer a replacement with a new id. If 7 comes back as 9, the
                // target under 7 is dropped so it does not linger.
                if (auto old = ids_.find(identifier); old != ids_.end() && old->second != id) targets_.erase(old->second);
                ids_[identifier] = id;
                targets_.insert_or_assign(id, target);
            });
}

void AgentNotifier::actionInvoked(uint id, const QString& action) {
    if (action != QLatin1String("default")) return;
    auto it = targets_.find(id);
    if (it == targets_.end()) return;
    // Copied, so the target stays valid even if the callback leads to this entry being erased.
    const auto target = it->second;
    if (open) open(target);
}

void AgentNotifier::closed(uint id, uint) {
    // The server may hand the id out again; a closed notification is replaced by a new one.
    for (auto it = ids_.begin(); it != ids_.end(); ++it)
        if (it->second == id) {
            // The map is keyed by identifier, hence the search by value; the loop must stop here
            // because erasing invalidates the iterator.
            ids_.erase(it);
            break;
        }
    targets_.erase(id);
}

} // namespace mgui
