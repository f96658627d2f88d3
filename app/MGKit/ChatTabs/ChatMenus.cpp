/*
 * Words the archived chats' list and backs the orchestrator entry of a chat's context menu. The
 * text functions depend on their arguments alone, while the model reads its flags from the bound
 * session and host on each call and signals `changed` when the host's workspaces change.
 */
#include "MGKit/ChatTabs/ChatMenus.hpp"

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

namespace ArchivedChats {

QString removeQuestion(const AgentSession& session) {
    return QStringLiteral("Remove \u201c") + qs(session.title) + QStringLiteral("\u201d?");
}

QString title(int count) { return QStringLiteral("Archived (") + QString::number(count) + QLatin1Char(')'); }

QString lastActivity(const AgentSession& session, std::int64_t nowMs) {
    // A `lastActivityAt` ahead of `nowMs` makes this negative, which the first branch catches.
    const std::int64_t seconds = (nowMs - session.lastActivityAt) / 1000;
    auto ago = [](std::int64_t n, const char* unit, const char* last) {
        if (n == 1) return QString::fromLatin1(last);
        return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(unit) + QStringLiteral("s ago");
    };
    if (seconds < 60) return QStringLiteral("just now");
    if (seconds < 3600) return ago(seconds / 60, "minute", "1 minute ago");
    if (seconds < 86400) return ago(seconds / 3600, "hour", "1 hour ago");
    if (seconds < 7 * 86400) return ago(seconds / 86400, "day", "yesterday");
    // Divisions truncate: 13 days is 13 / 7 = 1, "last week"; 29 days gives "4 weeks ago", and day
    // 30 starts the months.
    if (seconds < 30 * 86400) return ago(seconds / (7 * 86400), "week", "last week");
    if (seconds < 365 * 86400) return ago(seconds / (30 * 86400), "month", "last month");
    return ago(seconds / (365 * 86400), "year", "last year");
}

} // namespace ArchivedChats

ChatMenuModel::ChatMenuModel(QObject* parent) : SessionBoundModel(parent) {
    connect(this, &SessionBoundModel::inputsChanged, this, [this] {
        // `inputsChanged` can come again with the same host; the unique connection keeps `changed`
        // from firing several times for one workspace change.
        if (host()) connect(host(), &HostModel::workspacesChanged, this, &ChatMenuModel::changed, Qt::UniqueConnection);
    });
}

bool ChatMenuModel::showsOrchestrator() const { return session() && host() && canBeOrchestratorChat(*host(), *session()); }

void ChatMenuModel::setOrchestrator(bool enabled) {
    perform([enabled](HostModel& h, std::string s) { return h.setOrchestrator(std::move(s), enabled); }, false);
}

} // namespace mgkit
