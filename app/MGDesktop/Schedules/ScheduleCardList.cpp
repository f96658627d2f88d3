/*
 * Turns the directory's schedules into list rows: update() gathers the items, builds one row of
 * role values for each through runRow() and placeOf(), and hands the result to syncRows(). The
 * gathered items stay in items_, so that item() can turn the key of a row back into its schedule.
 * Items and rows come from the same update(), which keeps keys and schedules in step. The folds
 * and the selection are only read here; whoever changes them has to call update() again.
 */
#include "MGDesktop/Schedules/ScheduleCardList.hpp"

#include <QVariantMap>

#include "MGDesktop/App/Selections.hpp"
#include "MGDesktop/Schedules/ScheduleFolds.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Directory/InboxList.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"
#include "MGKit/Schedules/ScheduleTexts.hpp"

namespace mgdesktop {

namespace {

// The order is a contract: update() fills card rows by position, so a role added, removed or moved
// here needs the same change in the Row built there. Counted from 0, kind is 0, runs 14, expanded
// 18, count 21 and earlierValue 22.
const QStringList cardRoles{
    QStringLiteral("kind"),           QStringLiteral("key"),          QStringLiteral("name"),
    QStringLiteral("location"),       QStringLiteral("timing"),       QStringLiteral("lastError"),
    QStringLiteral("lastCheck"),      QStringLiteral("checkFailed"),  QStringLiteral("checkUnseen"),
    QStringLiteral("failureOutput"),  QStringLiteral("archived"),     QStringLiteral("enabled"),
    QStringLiteral("hasCheck"),       QStringLiteral("unreadCount"),  QStringLiteral("runs"),
    QStringLiteral("earlierText"),    QStringLiteral("earlierCount"), QStringLiteral("unreadEarlier"),
    QStringLiteral("expanded"),       QStringLiteral("stateIcons"),   QStringLiteral("statesLabel"),
    QStringLiteral("count"),          QStringLiteral("earlierValue"),
};

// The run's workspace's branch or folder, when the host still has the workspace.
QString placeOf(const mgkit::HostModel& host, const mgkit::AgentSession& run) {
    if (!run.workspaceId) return {};
    // The session can name a workspace the host no longer holds; that gives an empty text, the
    // same as a run without a workspace.
    auto ws = host.workspaces().find(*run.workspaceId);
    return ws == host.workspaces().end() ? QString() : mgkit::title(ws->second);
}

// One entry of a card's "runs" list. The read action offers the opposite of the present state: an
// unread run gets markRead with the open envelope, a read one markUnread with the badge.
QVariantMap runRow(const mgkit::ScheduleItem& item, const mgkit::AgentSession& run, bool earlier,
                   const std::optional<RunSelection>& selected, const QDateTime& now, const QTimeZone& zone) {
    // Host and session must both match, so an equal session id on another host is not highlighted.
    const bool isSelected = selected && selected->hostId == item.host->id() && selected->sessionId == run.id;
    return {{QStringLiteral("sessionId"), QString::fromStdString(run.id)},
            {QStringLiteral("start"), mgkit::runStartText(run, now, zone)},
            {QStringLiteral("place"), placeOf(*item.host, run)},
            {QStringLiteral("unread"), run.unread},
            {QStringLiteral("earlier"), earlier},
            {QStringLiteral("selected"), isSelected},
            {QStringLiteral("states"), QString::fromStdString(mgkit::stateStack(run).label())},
            {QStringLiteral("stateIcons"), mgkit::stateIconNames(mgkit::stateStack(run))},
            {QStringLiteral("readAction"), run.unread ? mgkit::ScheduleText::markRead : mgkit::ScheduleText::markUnread},
            {QStringLiteral("readSymbol"), run.unread ? QStringLiteral("envelope.open") : QStringLiteral("envelope.badge")}};
}

} // namespace

ScheduleCardList::ScheduleCardList(QObject* parent) : RecordListModel(cardRoles, parent) {}

void ScheduleCardList::update(const mgkit::HostDirectory& directory, const ScheduleFolds& folds,
                              const std::optional<RunSelection>& selectedRun, const QDateTime& now,
                              const QTimeZone& zone) {
    items_ = directory.scheduleItems();
    const auto archived = directory.archivedScheduleItems();
    // Marks where the active items end in items_. With 3 active and 2 archived schedules,
    // unfolded, items_ holds 5: cards 0 to 2, the header, then cards 3 and 4. Folded, items_ holds
    // 3, the header still counts 2, and item() does not find the archived ones.
    const auto activeCount = items_.size();
    if (folds.showsArchived()) items_.insert(items_.end(), archived.begin(), archived.end());

    std::vector<Row> rows;
    const auto card = [&](const mgkit::ScheduleItem& item) {
        const auto& s = item.schedule;
        // The latest run shows whenever there is one, the earlier ones only while expanded. With a
        // latest and three earlier runs the card has one run row folded and four expanded;
        // earlierCount is 3 both ways.
        const auto folded = item.foldedRuns();
        const bool expanded = folds.isExpanded(ScheduleSelection{item.host->id(), s.id});
        QVariantList runs;
        if (folded.latest) runs << runRow(item, *folded.latest, false, selectedRun, now, zone);
        if (expanded)
            for (const auto& r : folded.earlier) runs << runRow(item, r, true, selectedRun, now, zone);
        const auto check = mgkit::lastCheckText(s, now, zone);
        // Without a last check there is no output, and the row gets an empty text with checkFailed
        // false.
        const auto output = s.lastCheck ? mgkit::failureOutput(s.lastCheck->outcome) : std::nullopt;
        rows.push_back(Row{QString::fromStdString(item.id()),
                           {QStringLiteral("card"), QString::fromStdString(item.id()),
                            QString::fromStdString(s.settings.name), directory.location(item),
                            mgkit::timingText(s, now, zone),
                            s.lastError ? QString::fromStdString(*s.lastError) : QString(), check.value_or(QString()),
                            s.lastCheck && mgkit::isFailure(s.lastCheck->outcome), s.checkFailureUnseen,
                            output.value_or(QString()), s.archivedAt.has_value(), s.settings.enabled,
                            s.settings.check.has_value(), item.unreadRunCount(), runs,
                            mgkit::ScheduleText::earlierRuns(static_cast<int>(folded.earlier.size())),
                            static_cast<int>(folded.earlier.size()), folded.unreadEarlierCount(), expanded,
                            mgkit::stateIconNames(item.runStates()), QString::fromStdString(item.runStates().label()), 0,
                            // The fold row's accessibility value.
                            folded.unreadEarlierCount() > 0 ? mgkit::InboxText::unread(folded.unreadEarlierCount()) : QString()}});
    };
    for (std::size_t i = 0; i < activeCount; ++i) card(items_[i]);
    if (!archived.empty()) {
        // The header row shares the cards' roles but sets just five of them; the others stay
        // invalid variants. Its key "archived" is no schedule's key, so item() finds nothing for
        // it.
        QVariantList header(cardRoles.size());
        header[0] = QStringLiteral("archivedHeader");
        header[1] = QStringLiteral("archived");
        header[2] = mgkit::ScheduleText::archived;
        header[cardRoles.indexOf(QStringLiteral("expanded"))] = folds.showsArchived();
        header[cardRoles.indexOf(QStringLiteral("count"))] = static_cast<int>(archived.size());
        rows.push_back(Row{QStringLiteral("archived"), header});
    }
    for (std::size_t i = activeCount; i < items_.size(); ++i) card(items_[i]);
    // items_ is already the new list at this point, so a view that reacts to a row change and asks
    // item() gets the matching schedule.
    syncRows(std::move(rows));
}

// Returns a copy, which callers can keep across a later update() that replaces items_.
std::optional<mgkit::ScheduleItem> ScheduleCardList::item(const QString& key) const {
    for (const auto& i : items_)
        if (QString::fromStdString(i.id()) == key) return i;
    return std::nullopt;
}

} // namespace mgdesktop
