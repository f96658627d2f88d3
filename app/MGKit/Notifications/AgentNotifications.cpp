/*
 * Turns session alerts, inbox messages and friend alerts into notification values holding a text,
 * a grouping thread and a click target. The session path goes through alertText, which also
 * decides whether there is anything to show. A target travels as a flat string map: userInfo
 * writes it, target reads it back, and resolved then corrects it against the hosts' current
 * sessions. That last step matters because the map alone does not tell a free chat from a friends'
 * chat. Builders return nothing when the data they need for a target is absent.
 */
#include "MGKit/Notifications/AgentNotifications.hpp"

#include <QFileInfo>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Directory/InboxList.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

namespace {

const QString titleSeparator = QStringLiteral(" \u00b7 ");

std::optional<QString> projectName(const HostModel& host, const Workspace& workspace) {
    auto p = host.projects().find(workspace.projectId);
    if (p == host.projects().end()) return std::nullopt;
    return qs(p->second.displayName ? *p->second.displayName : p->second.name);
}

// Null covers both a chat without a workspace and a workspace id the host does not list; alertText
// tells the two apart by checking workspaceId first. The pointer leads into the host's record, so
// use it at once and do not keep it.
const Workspace* workspaceOf(const HostModel& host, const AgentSession& session) {
    if (!session.workspaceId) return nullptr;
    auto w = host.workspaces().find(*session.workspaceId);
    return w == host.workspaces().end() ? nullptr : &w->second;
}

// Absent parts are skipped together with their separator: "main" and "Game" give "main · Game",
// while "main" and no project give just "main".
QString joined(std::initializer_list<std::optional<QString>> parts) {
    QStringList out;
    for (const auto& p : parts)
        if (p) out << *p;
    return out.join(titleSeparator);
}

QString requestTitle(const FriendRequest& r) {
    if (r.handle) return QStringLiteral("@") + qs(*r.handle);
    if (r.email) return qs(*r.email);
    return qs(r.id);
}

// Only text parts are kept, joined by one space; a prompt without text parts gives an empty
// string.
QString promptText(const QueuedPrompt& prompt) {
    QStringList parts;
    for (const auto& c : prompt.content)
        if (const auto* t = std::get_if<mg_proto::domain::prompt::Text>(&c)) parts << qs(t->text);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString alertSentence(SessionAlert alert, const QString& chat) {
    switch (alert) {
    case SessionAlert::needsInput: return chat + QStringLiteral(" needs your input");
    case SessionAlert::finished: return chat + QStringLiteral(" finished");
    case SessionAlert::failed: return chat + QStringLiteral(" stopped with an error");
    }
    // Reached only for a value outside the enumerators; the switch has no default, so compilers
    // can warn when a new alert is not handled.
    return chat;
}

// These names end up in notification identifiers, so changing one changes which notifications
// replace each other.
const char* alertName(SessionAlert alert) {
    switch (alert) {
    case SessionAlert::needsInput: return "needsInput";
    case SessionAlert::finished: return "finished";
    case SessionAlert::failed: return "failed";
    }
    return "finished";
}

// The title comes from the first case that fits: the fixed location for a chat without a
// workspace, the schedule's name, or a label with the project. The body names the chat itself,
// except that a scheduled run gets a general phrase because its name is already the title.
std::optional<ChatAlertText> alertText(const HostModel& host, const AgentSession& session, SessionAlert alert) {
    if (!session.workspaceId) return ChatAlertText{FreeChatText::location, alertSentence(alert, qs(session.title))};
    const auto* workspace = workspaceOf(host, session);
    if (!workspace) return std::nullopt;
    const auto project = projectName(host, *workspace);
    // A schedule id the host no longer lists is no failure; the chat falls through to the ordinary
    // label below.
    if (session.scheduleId)
        if (auto s = host.schedules().find(*session.scheduleId); s != host.schedules().end())
            return ChatAlertText{qs(s->second.settings.name), alertSentence(alert, QStringLiteral("The scheduled run"))};
    // The friend's handle wins over the branch, and the branch over the folder name: without the
    // first two, a worktree at /work/game-fix is labelled "game-fix".
    QString label;
    if (session.friend_)
        label = QStringLiteral("@") + qs(session.friend_->handle);
    else if (workspace->branch)
        label = qs(*workspace->branch);
    else
        label = QFileInfo(qs(workspace->worktreePath)).fileName();
    return ChatAlertText{joined({label, project}), alertSentence(alert, qs(session.title))};
}

std::optional<AgentNotification> sessionNotification(const HostModel& host, const AgentSession& session,
                                                     SessionAlert alert) {
    auto text = alertText(host, session, alert);
    if (!text) return std::nullopt;
    AgentNotification n;
    // One identifier per chat and alert kind: a second "s1-finished" replaces the first, while
    // "s1-needsInput" stands beside it.
    n.identifier = session.id + "-" + alertName(alert);
    n.title = text->title;
    n.body = text->body;
    n.sound = alert == SessionAlert::needsInput;
    if (session.workspaceId) {
        WorkspaceSelection selection{host.id(), *session.workspaceId};
        // Friends' chats share one thread across workspaces, yet the target stays a Chat; resolved
        // moves it to Friends when the host still knows the session.
        n.thread = session.friend_ ? "friends" : selection.itemId();
        n.target = {NotificationTarget::Chat{selection, session.id}};
    } else {
        n.thread = "chats";
        n.target = {NotificationTarget::FreeChat{{host.id(), session.id}}};
    }
    return n;
}

std::optional<AgentNotification> inboxNotification(HostModel& host, const InboxMessage& message) {
    // The item keeps a pointer to the host for its lookups, which is why this function takes a
    // non-const host.
    InboxItem item{&host, message};
    AgentNotification n;
    if (auto free = item.freeChat()) {
        n.thread = "chats";
        n.target = {NotificationTarget::FreeChat{*free}};
    } else if (auto workspace = item.chatWorkspace()) {
        n.thread = workspace->itemId();
        n.target = {NotificationTarget::Chat{*workspace, message.sessionId}};
    } else {
        return std::nullopt;
    }
    n.identifier = "inbox-" + message.id;
    n.title = item.source();
    n.body = headline(message);
    n.sound = true;
    return n;
}

std::optional<AgentNotification> friendNotification(const HostModel& host, const FriendAlert& alert) {
    AgentNotification n;
    n.thread = "friends";
    switch (alert.kind) {
    case FriendAlert::Case::request: {
        // The kind and its payload are separate optional fields, so each case checks what it is
        // about to dereference.
        if (!alert.request) return std::nullopt;
        n.identifier = "friend-request-" + alert.request->id;
        n.title = QStringLiteral("Friend request");
        n.body = requestTitle(*alert.request) + QStringLiteral(" wants to be your friend");
        n.sound = true;
        n.target = {NotificationTarget::Friends{host.id(), std::nullopt}};
        return n;
    }
    case FriendAlert::Case::promptAwaitingApproval: {
        if (!alert.session || !alert.prompt) return std::nullopt;
        const auto& chat = *alert.session;
        // Such a chat is a friend's chat in a workspace; one without both has nowhere to open.
        if (!chat.friend_ || !chat.workspaceId) return std::nullopt;
        // An unknown workspace only shortens the title to the handle here, whereas alertText gives
        // up; the target needs nothing but the ids.
        const auto* workspace = workspaceOf(host, chat);
        n.identifier = "friend-prompt-" + alert.prompt->id;
        n.title = joined({QStringLiteral("@") + qs(chat.friend_->handle),
                          workspace ? projectName(host, *workspace) : std::nullopt});
        n.body = QStringLiteral("Approve message: ") + promptText(*alert.prompt);
        n.sound = true;
        n.target = {NotificationTarget::Chat{{host.id(), *chat.workspaceId}, chat.id}};
        return n;
    }
    case FriendAlert::Case::chatDone: {
        if (!alert.chat || !alert.alert) return std::nullopt;
        const auto& fc = *alert.chat;
        // Same form as in sessionNotification, so both share one identifier for the same session
        // and alert.
        n.identifier = fc.session.id + "-" + alertName(*alert.alert);
        n.title = QStringLiteral("@") + qs(fc.handle) + titleSeparator + qs(fc.projectName);
        n.body = alertSentence(*alert.alert, qs(fc.session.title));
        n.sound = false;
        n.target = {NotificationTarget::Friends{host.id(), fc.session.id}};
        return n;
    }
    }
    return std::nullopt;
}

// The kind is not written out; the set of keys stands for it. Chat writes all three ids, while
// FreeChat and a Friends target with a session both write just hostId and sessionId.
NotificationInfo userInfo(const NotificationTarget& target) {
    return std::visit(
        [](const auto& p) -> NotificationInfo {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, NotificationTarget::Chat>)
                return {{"hostId", p.selection.hostId}, {"workspaceId", p.selection.workspaceId}, {"sessionId", p.sessionId}};
            else if constexpr (std::is_same_v<T, NotificationTarget::FreeChat>)
                return {{"hostId", p.selection.hostId}, {"sessionId", p.selection.sessionId}};
            else {
                NotificationInfo out{{"hostId", p.hostId}};
                if (p.sessionId) out["sessionId"] = *p.sessionId;
                return out;
            }
        },
        target.place);
}

// Without hostId there is no target. A workspace together with a session gives Chat; hostId and
// sessionId alone give Friends, so a FreeChat sent through userInfo comes back as Friends until
// resolved corrects it.
std::optional<NotificationTarget> target(const NotificationInfo& info) {
    auto get = [&](const char* key) -> std::optional<std::string> {
        auto it = info.find(key);
        return it == info.end() ? std::nullopt : std::optional(it->second);
    };
    auto host = get("hostId");
    if (!host) return std::nullopt;
    auto workspace = get("workspaceId");
    auto session = get("sessionId");
    if (workspace && session) return NotificationTarget{NotificationTarget::Chat{{*host, *workspace}, *session}};
    if (workspace) return NotificationTarget{NotificationTarget::Friends{*host, std::nullopt}};
    return NotificationTarget{NotificationTarget::Friends{*host, session}};
}

// Makes at most one correction, Chat to Friends or Friends to FreeChat. When the host or the
// session is not known, the target is returned unchanged, so a click still leads to the place that
// was recorded.
NotificationTarget NotificationTarget::resolved(const HostDirectory& directory) const {
    if (const auto* c = std::get_if<Chat>(&place)) {
        if (auto* host = directory.host(c->selection.hostId)) {
            auto s = host->sessions().find(c->sessionId);
            if (s != host->sessions().end() && s->second.friend_)
                return {Friends{c->selection.hostId, c->sessionId}};
        }
    } else if (const auto* f = std::get_if<Friends>(&place)) {
        if (f->sessionId)
            if (auto* host = directory.host(f->hostId)) {
                auto s = host->sessions().find(*f->sessionId);
                if (s != host->sessions().end() && !s->second.workspaceId) return {FreeChat{{f->hostId, *f->sessionId}}};
            }
    }
    return *this;
}

} // namespace mgkit
