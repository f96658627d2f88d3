/*
 * Mirrors an app model's host list into Qt list rows and works out which one host the pane shows.
 * The list's change signal runs syncRows() and then shownMayHaveChanged(), while a single host's
 * own signals go through watch() and refresh its row in place. The shown host is not stored:
 * shownHost() derives it on demand, and lastShown_ merely remembers the previous answer so that a
 * change can be noticed. Pairing keeps its own text, error and signal apart from the rows.
 */
#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "MGKit/Records/Host.hpp"

#include <algorithm>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Settings/SettingsHostChoice.hpp"

namespace mgdesktop {

HostsSettingsModel::HostsSettingsModel(QObject* parent) : QAbstractListModel(parent) {}

void HostsSettingsModel::setApp(AppModel* app) {
    if (app == app_) return;
    if (app_) {
        disconnect(app_, nullptr, this, nullptr);
        disconnect(app_->hosts(), nullptr, this, nullptr);
        disconnect(&SettingsHostChoice::of(*app_), nullptr, this, nullptr);
    }
    app_ = app;
    if (app_) {
        connect(app_->hosts(), &HostList::hostsChanged, this, [this] {
            // Rows are brought up to date first, because shownMayHaveChanged() reports changes by
            // row number.
            syncRows();
            shownMayHaveChanged();
        });
        connect(app_, &AppModel::selectionChanged, this, &HostsSettingsModel::shownMayHaveChanged);
        // A host's settings opened from elsewhere (its update badge) show that host.
        auto& asked = SettingsHostChoice::of(*app_);
        connect(&asked, &SettingsHostChoice::chosen, this, [this, &asked] { choose(QString::fromStdString(asked.hostId())); });
        // Assigned directly instead of through choose(), because the rows and lastShown_ are not
        // set up yet; the signals below announce the result.
        if (!asked.hostId().empty()) chosenHostId_ = asked.hostId();
    }
    // Without an app the wanted list is empty, so this clears the rows.
    syncRows();
    lastShown_ = shownHost();
    emit shownChanged();
    emit appChanged();
}

void HostsSettingsModel::watch(mgkit::HostModel* h) {
    auto refresh = [this, h] {
        // The row is looked up at signal time, since inserts, removals and moves can shift it
        // after the connection was made.
        for (int i = 0; i < int(rows_.size()); ++i)
            if (rows_[std::size_t(i)] == h) emit dataChanged(index(i), index(i));
        emit shownChanged();
    };
    connect(h, &mgkit::HostModel::stateChanged, this, refresh);
    connect(h, &mgkit::HostModel::infoChanged, this, refresh);
    connect(h, &mgkit::HostModel::recordChanged, this, refresh);
}

void HostsSettingsModel::syncRows() {
    std::vector<mgkit::HostModel*> wanted;
    if (app_) wanted = app_->hosts()->hosts();
    // Rows of hosts no longer listed (or already destroyed) go first, from the back.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        auto* h = rows_[std::size_t(i)].data();
        if (h && std::find(wanted.begin(), wanted.end(), h) != wanted.end()) continue;
        beginRemoveRows({}, i, i);
        // A host may leave the list while still alive. If it came back, watch() would connect it a
        // second time and its changes would be signalled twice.
        if (h) disconnect(h, nullptr, this, nullptr);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // By now rows_ holds only wanted hosts, and positions below i already match. With rows A, B, C
    // and wanted C, A, B, the first step moves C from 2 to 0 and the others then fit.
    for (int i = 0; i < int(wanted.size()); ++i) {
        auto* h = wanted[std::size_t(i)];
        auto at = std::find(rows_.begin() + i, rows_.end(), h);
        if (at == rows_.end()) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, h);
            watch(h);
            endInsertRows();
        } else if (const int from = int(at - rows_.begin()); from != i) {
            // The search began at i, so from is greater than i here. That makes this a valid
            // upward move for Qt, and erasing at from leaves position i where it was.
            beginMoveRows({}, from, from, {}, i);
            rows_.erase(at);
            rows_.insert(rows_.begin() + i, h);
            endMoveRows();
        }
    }
}

void HostsSettingsModel::shownMayHaveChanged() {
    auto* now = shownHost();
    if (now == lastShown_) return;
    // Only the rows that stop or start being shown change.
    for (int i = 0; i < int(rows_.size()); ++i) {
        auto* h = rows_[std::size_t(i)].data();
        // The null check matters: now or lastShown_ can be null and would otherwise equal the
        // empty pointer of a destroyed host.
        if (h && (h == now || h == lastShown_)) emit dataChanged(index(i), index(i), {IsShownRole});
    }
    lastShown_ = now;
    emit shownChanged();
}

int HostsSettingsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QHash<int, QByteArray> HostsSettingsModel::roleNames() const {
    return {{HostIdRole, "hostId"},       {HostNameRole, "hostName"}, {StatusRole, "status"},
            {DotColorRole, "dotColor"},   {IsShownRole, "isShown"},   {IsLocalRole, "isLocal"},
            {UpdateLabelRole, "updateLabel"}};
}

QString HostsSettingsModel::statusText(const mgkit::HostModel& host) {
    auto text = connectionStatusText(host.state());
    return host.record().isLocal ? QStringLiteral("This computer \u00b7 ") + text : text;
}

QVariant HostsSettingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    auto* h = rows_[std::size_t(index.row())].data();
    // A host can be destroyed before syncRows() drops its row, which then has no data.
    if (!h) return {};
    switch (role) {
    case HostIdRole: return h->hostIdText();
    case HostNameRole: return h->hostNameText();
    case StatusRole: return statusText(*h);
    case DotColorRole:
        switch (h->state().kind) {
        case mgkit::ConnectionState::Case::connecting: return QStringLiteral("yellow");
        case mgkit::ConnectionState::Case::connected: return QStringLiteral("green");
        case mgkit::ConnectionState::Case::disconnected: return QStringLiteral("red");
        }
        return {};
    // Asks shownHost() rather than lastShown_, which still names the old host while
    // shownMayHaveChanged() signals the rows.
    case IsShownRole: return h == shownHost();
    case IsLocalRole: return h->record().isLocal;
    case UpdateLabelRole:
        if (auto update = h->updateAvailable()) return mgkit::HostUpdateText::available(*update);
        return QString();
    }
    return {};
}

// A chosen id that is not listed is passed over but not forgotten, so that host shows again once
// it is listed. With "b" chosen but absent and the selection on "a", the result is "a".
mgkit::HostModel* HostsSettingsModel::shownHost() const {
    if (!app_) return nullptr;
    auto* hosts = app_->hosts();
    if (chosenHostId_)
        if (auto* h = hosts->host(*chosenHostId_)) return h;
    if (app_->selection())
        if (auto* h = hosts->host(app_->selection()->hostId)) return h;
    return hosts->hosts().empty() ? nullptr : hosts->hosts().front();
}

QString HostsSettingsModel::shownHostId() const {
    auto* h = shownHost();
    return h ? h->hostIdText() : QString();
}

QString HostsSettingsModel::shownHostName() const {
    auto* h = shownHost();
    return h ? h->hostNameText() : QString();
}

bool HostsSettingsModel::canRemoveShown() const {
    auto* h = shownHost();
    return h && !h->record().isLocal;
}

bool HostsSettingsModel::hasLocalHost() const { return localHost() != nullptr; }

mgkit::HostModel* HostsSettingsModel::localHost() const { return app_ ? app_->hosts()->host("local") : nullptr; }

void HostsSettingsModel::choose(const QString& hostId) {
    if (chosenHostId_ == hostId.toStdString()) return;
    chosenHostId_ = hostId.toStdString();
    // Stays silent when the new choice resolves to the host already shown, for instance one shown
    // so far through the selection.
    shownMayHaveChanged();
}

void HostsSettingsModel::removeShown() {
    // The local host is never removed here; a host already gone is nothing to do.
    if (!app_ || !canRemoveShown()) return;
    // No row is touched here; syncRows() removes it when the list signals hostsChanged.
    app_->hosts()->removeHost(shownHostId());
}

void HostsSettingsModel::setPairingLink(const QString& link) {
    if (link == pairingLink_) return;
    pairingLink_ = link;
    emit pairingChanged();
}

void HostsSettingsModel::pair() {
    if (!app_) return;
    const QString text = pairingLink_.trimmed();
    if (text.isEmpty()) return;
    try {
        // Both fields are cleared after this call, so a link that makes it throw stays in place to
        // be corrected.
        app_->hosts()->propose(text);
        pairingLink_.clear();
        pairingError_.clear();
    } catch (const std::exception&) {
        pairingError_ = QStringLiteral("That is not a valid pairing link.");
    }
    emit pairingChanged();
}

} // namespace mgdesktop
