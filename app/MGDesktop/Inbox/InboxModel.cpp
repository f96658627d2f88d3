/*
 * Feeds the inbox screen with rows, the detail of the selected message and a menu per row, and
 * carries out the actions chosen there. Signals from the app and its hosts, and a minute timer,
 * lead to refresh(), which rebuilds the rows from the directory's inbox list and emits changed.
 * The selection lives in the app model, not here. Actions take a row number, copy that row's item
 * and run as coroutines whose failures perform() hands to the app as a command error.
 */
#include "MGDesktop/Inbox/InboxModel.hpp"

#include <algorithm>

#include <QDateTime>
#include <QTimeZone>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Records/Terminals.hpp"

namespace mgdesktop {

namespace {

// The app and mgkit each have their own selection type with the same two ids; selected() converts
// the other way.
InboxSelection toApp(const mgkit::InboxSelection& s) { return {s.hostId, s.messageId}; }

QString sent(const mgkit::InboxItem& item) { return item.sentText(QDateTime::currentDateTime(), QTimeZone::systemTimeZone()); }

// The id is the action name that trigger() compares against, so both places must use the same
// strings.
QVariantMap entry(const QString& id, const QString& title, const QString& symbol, bool destructive = false,
                  const QString& objectName = {}) {
    return {{"id", id}, {"title", title}, {"symbol", symbol}, {"destructive", destructive}, {"objectName", objectName}};
}

} // namespace

// ---- rows ----

QVariant InboxRows::data(const QModelIndex& index, int role) const {
    // isValid() already rules out negative rows, so only the upper bound is left to test.
    if (!index.isValid() || index.row() >= int(items_.size())) return {};
    const auto& item = items_[std::size_t(index.row())];
    switch (role) {
    case ItemIdRole: return QString::fromStdString(item.id());
    case SourceRole: return item.source();
    case IsRunRole: return item.isRun();
    case SentRole: return sent(item);
    case HeadlineRole: return mgkit::headline(item.message);
    case UnreadRole: return !item.message.read;
    case SelectedRole: return selected_ == item.selection();
    default: return {};
    }
}

QHash<int, QByteArray> InboxRows::roleNames() const {
    return {{ItemIdRole, "itemId"},     {SourceRole, "source"}, {IsRunRole, "isRun"},       {SentRole, "sent"},
            {HeadlineRole, "headline"}, {UnreadRole, "unread"}, {SelectedRole, "selected"}};
}

void InboxRows::setItems(std::vector<mgkit::InboxItem> items, std::optional<mgkit::InboxSelection> selected) {
    // The form of std::equal with both ends also compares the lengths, so a shorter or longer list
    // never counts as the same rows.
    const bool sameRows = std::equal(items.begin(), items.end(), items_.begin(), items_.end(),
                                     [](const auto& a, const auto& b) { return a.id() == b.id(); });
    // Set before any signal goes out, because views answer the signals by calling data(), which
    // reads selected_.
    selected_ = std::move(selected);
    // Only a change of ids or their order resets the model. From a, b to a, c it resets; from a, b
    // to a, b it reports rows 0 to 1 as changed, so the view can keep its rows and scroll
    // position.
    if (!sameRows) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
        return;
    }
    items_ = std::move(items);
    // With no items there is no last row to name, so nothing is emitted.
    if (!items_.empty()) emit dataChanged(index(0), index(int(items_.size()) - 1));
}

// ---- screen ----

InboxModel::InboxModel(QObject* parent) : QObject(parent) {
    // The sent times name days relative to now: rebuild them every minute.
    minuteTimer_ = mgkit::Clock::system().after(std::chrono::minutes(1), [this] { refresh(); });
}

InboxModel::~InboxModel() = default;

void InboxModel::setAppModel(AppModel* app) {
    // Setting the same app again must stop here, or its signals would be connected a second time.
    if (app == app_) return;
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app_) {
        connect(app_, &AppModel::routeChanged, this, &InboxModel::refresh);
        connect(app_, &AppModel::showsReadInboxChanged, this, &InboxModel::refresh);
        connect(app_->hosts(), &HostList::hostsChanged, this, [this] {
            // The connections are renewed before the refresh, so a host that has just joined is
            // followed from now on.
            watchHosts();
            refresh();
        });
        watchHosts();
    }
    refresh();
    emit appModelChanged();
}

void InboxModel::watchHosts() {
    // Dropping all connections first keeps a host that stays listed from calling refresh() twice
    // per signal.
    for (auto& c : hostConnections_) disconnect(c);
    hostConnections_.clear();
    if (!app_) return;
    for (auto* h : app_->hosts()->hosts()) {
        // Messages, and the chats, workspaces and schedules their texts name.
        for (auto signal : {&mgkit::HostModel::inboxChanged, &mgkit::HostModel::sessionsChanged, &mgkit::HostModel::workspacesChanged,
                            &mgkit::HostModel::projectsChanged, &mgkit::HostModel::schedulesChanged})
            hostConnections_.push_back(connect(h, signal, this, &InboxModel::refresh));
    }
}

std::optional<mgkit::InboxSelection> InboxModel::selected() const {
    if (!app_ || !app_->selectedInboxMessage()) return std::nullopt;
    const auto& s = *app_->selectedInboxMessage();
    return mgkit::InboxSelection{s.hostId, s.messageId};
}

void InboxModel::refresh() {
    // The timer's callback is refresh() itself, so setting it again here keeps the minutes going.
    // A refresh for another reason also starts a new minute.
    minuteTimer_ = mgkit::Clock::system().after(std::chrono::minutes(1), [this] { refresh(); });
    if (!app_) {
        rows_->setItems({}, std::nullopt);
    } else {
        auto list = app_->hosts()->directory().inboxList();
        rows_->setItems(list.shown(app_->showsReadInbox(), selected()), selected());
    }
    emit changed();
}

// An empty title means that there are no read messages to show or hide. With 3 read messages the
// title is showRead(3) while they are hidden, and hideRead while they are shown.
QString InboxModel::showReadTitle() const {
    if (!app_) return {};
    const auto read = app_->hosts()->directory().inboxList().read().size();
    if (read == 0) return {};
    return app_->showsReadInbox() ? mgkit::InboxText::hideRead : mgkit::InboxText::showRead(int(read));
}

bool InboxModel::canMarkAllRead() const { return app_ && app_->hosts()->directory().unreadInboxCount() > 0; }

QVariantMap InboxModel::detail() const {
    auto s = selected();
    // An empty map stands for no selection, and below also for a selected message that the
    // directory no longer has.
    if (!s) return {};
    auto item = app_->hosts()->directory().inboxItem(*s);
    if (!item) return {};
    // The location is optional: with one, the caption is the location, a middle dot and the sent
    // time; without one, it is the sent time alone.
    QStringList caption;
    if (auto location = item->location()) caption << *location;
    caption << sent(*item);
    return {{"id", QString::fromStdString(item->id())},
            {"source", item->source()},
            {"caption", caption.join(QStringLiteral(" \u00b7 "))},
            {"title", item->message.title ? QString::fromStdString(*item->message.title) : QString()},
            {"body", QString::fromStdString(item->message.body)},
            {"hasChat", item->chat() != nullptr},
            {"openTitle", item->openTitle()},
            {"openHint", item->openHint()},
            {"goneText", item->goneText()}};
}

// The pointer refers into the rows' own vector and is valid only until the next setItems().
// Callers that act on the item therefore pass it on by value.
const mgkit::InboxItem* InboxModel::itemAt(int row) const {
    if (row < 0 || row >= int(rows_->items().size())) return nullptr;
    return &rows_->items()[std::size_t(row)];
}

// The await may outlast this model, so self is tested before the error is reported. Catching
// everything here matters because the callers drop the returned task and would not see an
// exception.
QCoro::Task<void> InboxModel::perform(QCoro::Task<void> task) {
    QPointer<InboxModel> self(this);
    try {
        co_await std::move(task);
    } catch (...) {
        if (self && self->app_) self->app_->setCommandError(QString::fromStdString(mgkit::describe(std::current_exception())));
    }
}

// The item is a copy in the coroutine's frame, so it stays usable when the selection change
// rebuilds the rows. A message that is already read causes no call to the host.
QCoro::Task<void> InboxModel::openItem(mgkit::InboxItem item) {
    if (!app_) co_return;
    app_->showInbox();
    app_->setSelectedInboxMessage(toApp(item.selection()));
    if (!item.message.read) co_await item.host->setInboxRead(item.message.id, true);
}

void InboxModel::openChatOf(mgkit::InboxItem item) {
    // Copies first: each switch below rebuilds the rows.
    const auto* found = item.chat();
    if (!app_ || !found) return;
    const mgkit::AgentSession chat = *found;
    app_->openChat(chat, item.host->id());
}

QCoro::Task<void> InboxModel::removeItem(mgkit::InboxItem item) {
    // Only the selection of this very message is cleared, and before the await, so the detail does
    // not keep showing a message that is being removed. Another selected message stays selected.
    if (app_ && app_->selectedInboxMessage() == toApp(item.selection())) app_->setSelectedInboxMessage(std::nullopt);
    co_await item.host->removeInboxMessage(item.message.id);
}

QCoro::Task<void> InboxModel::setRead(mgkit::InboxItem item, bool read) { co_await item.host->setInboxRead(item.message.id, read); }

void InboxModel::open(int row) {
    if (const auto* item = itemAt(row)) perform(openItem(*item));
}

void InboxModel::openChat(int row) {
    if (const auto* item = itemAt(row)) openChatOf(*item);
}

void InboxModel::openSelectedChat() {
    // Looks the message up in the directory instead of the rows, so it does not depend on the row
    // position.
    if (auto s = selected())
        if (auto item = app_->hosts()->directory().inboxItem(*s)) openChatOf(*item);
}

void InboxModel::toggleShowRead() {
    if (app_) app_->setShowsReadInbox(!app_->showsReadInbox());
}

void InboxModel::markAllRead() {
    if (app_) perform(app_->hosts()->directory().markAllInboxRead());
}

// Opening is offered only when the item has a chat, and exactly one of the two mark entries
// appears, depending on the read state. The separator has no id, so it names no action for
// trigger().
QVariantList InboxModel::menu(int row) const {
    const auto* item = itemAt(row);
    if (!item) return {};
    QVariantList out;
    if (item->chat()) out << entry(QStringLiteral("openChat"), item->openTitle(), QStringLiteral("arrow.forward.circle"), false, QStringLiteral("inbox-open"));
    if (item->message.read)
        out << entry(QStringLiteral("markUnread"), mgkit::InboxText::markUnread, QStringLiteral("envelope.badge"), false,
                     QStringLiteral("inbox-mark-unread"));
    else
        out << entry(QStringLiteral("markRead"), mgkit::InboxText::markRead, QStringLiteral("envelope.open"), false,
                     QStringLiteral("inbox-mark-read"));
    out << QVariantMap{{"separator", true}};
    out << entry(QStringLiteral("delete"), mgkit::InboxText::deleteMessage, QStringLiteral("trash"), true, QStringLiteral("inbox-delete"));
    return out;
}

// An action name that matches none of these, or a row outside the list, does nothing.
void InboxModel::trigger(int row, const QString& action) {
    const auto* item = itemAt(row);
    if (!item) return;
    if (action == QLatin1String("openChat")) openChatOf(*item);
    else if (action == QLatin1String("markRead")) perform(setRead(*item, true));
    else if (action == QLatin1String("markUnread")) perform(setRead(*item, false));
    else if (action == QLatin1String("delete")) perform(removeItem(*item));
}

} // namespace mgdesktop
