/*
 * Keeps a host's Claude logins as list rows and turns the person's actions on them into requests
 * to the host. Requests do not edit the rows: refresh() rebuilds them from the host's records when
 * the host signals a change, and sync() applies the difference to the list model. Adding and
 * removing take two steps, begin and then confirm or cancel, with the pending state held in
 * between. Dragging ends in the same move() as the menu. The picker reads the host's records
 * directly and keeps its selection as a tag, not as an index.
 */
#include "MGUI/Settings/ClaudeAccountsSection.hpp"

#include <algorithm>

#include <QDateTime>

#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Workspace/TabDrag.hpp"

namespace mgui {

using mgkit::qs;

QVariant ClaudeLoginListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& r = rows_[std::size_t(index.row())];
    switch (role) {
    case EntryIdRole: return r.entryId;
    case NameRole: return r.name;
    case EmailRole: return r.email;
    case IsFirstRole: return r.isFirst;
    case IsMainRole: return r.isMain;
    case CanMoveUpRole: return r.canMoveUp;
    case CanMoveDownRole: return r.canMoveDown;
    case HasUsageRole: return r.hasUsage;
    case UsageRole: return r.usage;
    case UsageTextRole: return r.usageText;
    default: return {};
    }
}

QHash<int, QByteArray> ClaudeLoginListModel::roleNames() const {
    return {{EntryIdRole, "entryId"},     {NameRole, "name"},         {EmailRole, "email"},
            {IsFirstRole, "isFirst"},     {IsMainRole, "isMain"},     {CanMoveUpRole, "canMoveUp"},
            {CanMoveDownRole, "canMoveDown"}, {HasUsageRole, "hasUsage"}, {UsageRole, "usage"},
            {UsageTextRole, "usageText"}};
}

// Compares the sorted ids first: the same ids in another order are a reorder, while an added or
// removed login resets the model. After step i, rows 0 to i are final. From A, B, C to C, A, B,
// step 0 moves C from 2 to 0 and the later steps find their rows in place, leaving only changed
// fields to announce.
void ClaudeLoginListModel::sync(std::vector<Row> rows) {
    // A reorder moves rows, so the delegates stay; other changes of the logins start afresh.
    auto ids = [](const std::vector<Row>& list) {
        std::vector<QString> out;
        for (const auto& r : list) out.push_back(r.entryId);
        std::sort(out.begin(), out.end());
        return out;
    };
    if (ids(rows) != ids(rows_)) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows_[i].entryId != rows[i].entryId) {
            // The search can start at i because the earlier rows are settled, and it finds a row
            // because both lists hold the same ids.
            const auto from = std::size_t(std::find_if(rows_.begin() + std::ptrdiff_t(i), rows_.end(),
                                                       [&](const Row& r) { return r.entryId == rows[i].entryId; }) -
                                          rows_.begin());
            // Here from is greater than i, so the row moves up and i can be given as the
            // destination unchanged. Qt refuses a move onto the row's own place, which the id
            // check above rules out.
            beginMoveRows({}, int(from), int(from), {}, int(i));
            auto moved = std::move(rows_[from]);
            rows_.erase(rows_.begin() + std::ptrdiff_t(from));
            rows_.insert(rows_.begin() + std::ptrdiff_t(i), std::move(moved));
            endMoveRows();
        }
        // A reorder also changes fields such as isFirst and canMoveUp, so moved rows are compared
        // too.
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

ClaudeAccountsModel::ClaudeAccountsModel(QObject* parent) : HostSectionModel(parent) {}

QVariantMap ClaudeAccountsModel::texts() {
    namespace T = mgkit::ClaudeAccountText;
    return {{"add", T::add},         {"logIn", T::logIn},       {"remove", T::remove}, {"moveUp", T::moveUp},
            {"moveDown", T::moveDown}, {"newChats", T::newChats}, {"cancel", QStringLiteral("Cancel")},
            {"order", QStringLiteral("Order")}};
}

// Without a host the list becomes empty.
void ClaudeAccountsModel::refresh() {
    std::vector<ClaudeLoginListModel::Row> rows;
    if (host()) {
        // One time is taken for the whole pass, so the rows' usage is measured at the same moment.
        const auto at = QDateTime::fromMSecsSinceEpoch(now_ ? now_() : QDateTime::currentMSecsSinceEpoch());
        const auto entries = mgkit::entries(host()->claudeAccounts());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            const auto label = e.label();
            ClaudeLoginListModel::Row r;
            r.entryId = qs(e.id());
            r.name = label.name;
            r.email = label.email;
            r.isFirst = i == 0;
            // An entry without an account is the main login; its limits come from the host itself,
            // those of the others from their account.
            r.isMain = !e.account;
            r.canMoveUp = i > 0;
            r.canMoveDown = i + 1 < entries.size();
            const auto limits = e.account ? e.account->rateLimits : host()->rateLimits();
            // Without limits or a session window the row keeps hasUsage false, which tells unknown
            // usage from a real 0.
            if (auto window = limits ? mgkit::session(*limits) : std::nullopt) {
                r.hasUsage = true;
                r.usage = mgkit::utilization(*window, at);
                r.usageText = mgkit::ComposerChipText::percent(r.usage);
            }
            rows.push_back(std::move(r));
        }
    }
    logins_.sync(std::move(rows));
}

void ClaudeAccountsModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::claudeAccountsChanged, this, &ClaudeAccountsModel::refresh);
    connect(h, &mgkit::HostModel::infoChanged, this, &ClaudeAccountsModel::refresh);
    // The signals report only later changes, so the rows are filled once here.
    refresh();
}

// Drops a half-finished add or removal, so it cannot be confirmed afterwards.
void ClaudeAccountsModel::reset() {
    addsAccount_ = false;
    name_.clear();
    removing_.reset();
    refresh();
    emit dialogChanged();
}

QString ClaudeAccountsModel::removingName() const { return removing_ ? qs(removing_->name) : QString(); }

void ClaudeAccountsModel::openLogin(std::function<QCoro::Task<std::uint32_t>(mgkit::HostModel*)> request) {
    if (!host()) return;
    QPointer<ClaudeAccountsModel> self(this);
    // The id is taken before the request, so the signal names the host that was asked even if the
    // model has another one by the time the answer arrives.
    const QString hostId = qs(host()->id());
    run([self, hostId, request = std::move(request)](mgkit::HostModel* h) -> QCoro::Task<void> {
        const auto terminal = co_await request(h);
        // The model may be destroyed during the wait, hence the guarded pointer.
        if (self) emit self->terminalOpened(hostId, int(terminal));
    }, Clears::AtStart);
}

void ClaudeAccountsModel::beginAdd() {
    name_.clear();
    addsAccount_ = true;
    emit dialogChanged();
}

void ClaudeAccountsModel::confirmAdd() {
    // Closing the alert clears this flag, so a second confirm sends nothing.
    if (!addsAccount_) return;
    addsAccount_ = false;
    emit dialogChanged();
    // The request holds its own copy of the name; later typing does not reach it.
    openLogin([name = name_.toStdString()](mgkit::HostModel* h) -> QCoro::Task<std::uint32_t> {
        auto added = co_await h->addClaudeAccount(name);
        co_return added.terminal.id;
    });
}

void ClaudeAccountsModel::cancelAdd() {
    addsAccount_ = false;
    emit dialogChanged();
}

void ClaudeAccountsModel::logIn(const QString& entryId) {
    std::optional<std::string> id;
    // An empty entry id means the main login and is passed on as no id.
    if (!entryId.isEmpty()) id = entryId.toStdString();
    openLogin([id](mgkit::HostModel* h) -> QCoro::Task<std::uint32_t> {
        auto terminal = co_await h->logInClaudeAccount(id);
        co_return terminal.id;
    });
}

void ClaudeAccountsModel::beginRemove(const QString& entryId) {
    if (!host()) return;
    for (const auto& a : host()->claudeAccounts().accounts)
        if (qs(a.id) == entryId) removing_ = a;
    emit dialogChanged();
}

void ClaudeAccountsModel::confirmRemove() {
    if (!removing_) return;
    // The id is copied first because the reset destroys the account it belongs to.
    const auto id = removing_->id;
    removing_.reset();
    emit dialogChanged();
    run([id](mgkit::HostModel* h) { return h->removeClaudeAccount(id); }, Clears::AtStart);
}

void ClaudeAccountsModel::cancelRemove() {
    removing_.reset();
    emit dialogChanged();
}

void ClaudeAccountsModel::move(int from, int to) {
    if (!host()) return;
    const int count = logins_.rowCount();
    // The target is a gap between rows, not a row, so it may equal count, meaning the end. With
    // three rows, moving row 1 down is move(1, 3); moving row 2 down would ask for 4 and is
    // refused.
    if (from < 0 || from >= count || to < 0 || to > count) return;
    const auto m = mgkit::moveLogin(host()->claudeAccounts(), from, to);
    run([m](mgkit::HostModel* h) { return h->moveClaudeLogin(m); }, Clears::AtStart);
}

// Both entries are present for a valid row; at the ends of the list the impossible one is
// disabled.
QVariantList ClaudeAccountsModel::rowMenu(int row) const {
    const int count = logins_.rowCount();
    if (row < 0 || row >= count) return {};
    return {QVariantMap{{QStringLiteral("id"), QStringLiteral("moveUp")}, {QStringLiteral("title"), mgkit::ClaudeAccountText::moveUp},
                        {QStringLiteral("enabled"), row > 0}},
            QVariantMap{{QStringLiteral("id"), QStringLiteral("moveDown")},
                        {QStringLiteral("title"), mgkit::ClaudeAccountText::moveDown},
                        {QStringLiteral("enabled"), row + 1 < count}}};
}

void ClaudeAccountsModel::rowMenuAction(int row, const QString& action) {
    if (action == QLatin1String("moveUp") && row > 0) moveUp(row);
    else if (action == QLatin1String("moveDown") && row + 1 < logins_.rowCount()) moveDown(row);
}

void ClaudeAccountsModel::beginDrag(int row) {
    if (row < 0 || row >= logins_.rowCount()) return;
    dragRow_ = row;
    // No drop line until the pointer has been over a place that changes the order.
    dropIndex_ = -1;
    emit dragChanged();
}

void ClaudeAccountsModel::dragOver(const QVariantList& midpoints, double y) {
    if (dragRow_ < 0) return;
    std::vector<std::optional<double>> middles;
    for (const auto& m : midpoints) middles.emplace_back(m.toDouble());
    // When row 1 is dragged, gaps 1 and 2 leave the order alone and become -1, while 0 and 3 are
    // kept.
    const int to = int(mgkit::insertionIndex(middles, y));
    // Before itself or before the row under it: the order would not change.
    const int shown = to == dragRow_ || to == dragRow_ + 1 ? -1 : to;
    // The pointer moves far more often than the gap changes; the view is told only of the latter.
    if (shown == dropIndex_) return;
    dropIndex_ = shown;
    emit dragChanged();
}

void ClaudeAccountsModel::endDrag() {
    // Both values are copied first because cancelDrag() sets them to -1. A drop that would change
    // nothing has a target of -1 and sends no request.
    const int from = dragRow_, to = dropIndex_;
    cancelDrag();
    if (from >= 0 && to >= 0) move(from, to);
}

void ClaudeAccountsModel::cancelDrag() {
    if (dragRow_ < 0 && dropIndex_ < 0) return;
    dragRow_ = dropIndex_ = -1;
    emit dragChanged();
}

// ---- the picker ----

void ClaudeAccountPickerModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    // Otherwise the former host's changes would still be announced here.
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    if (host_) connect(host_, &mgkit::HostModel::claudeAccountsChanged, this, &ClaudeAccountPickerModel::changed);
    emit changed();
}

QStringList ClaudeAccountPickerModel::titles() const {
    QStringList out;
    if (host_)
        for (const auto& c : mgkit::choices(host_->claudeAccounts())) out << c.title;
    return out;
}

// Built from the same choices in the same order as titles(), so an index means the same login in
// both.
QStringList ClaudeAccountPickerModel::tags() const {
    QStringList out;
    if (host_)
        for (const auto& c : mgkit::choices(host_->claudeAccounts())) out << mgkit::ClaudeAccountText::tag(c.accountId);
    return out;
}

// Gives -1 when no login has the selected tag; the selection itself is left alone.
int ClaudeAccountPickerModel::selectedIndex() const { return int(tags().indexOf(selection_)); }

void ClaudeAccountPickerModel::select(int index) {
    const auto all = tags();
    // An index of -1, as for no selection, keeps the current tag.
    if (index < 0 || index >= all.size()) return;
    setSelection(all[index]);
}

} // namespace mgui
