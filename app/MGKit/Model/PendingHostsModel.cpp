/*
 * Keeps two lists: hosts_, every host it was given, and rows_, the unconnected ones that the view
 * sees. setHosts() filters its input and passes it to setHostModels(), which rewires the signals
 * and calls refresh(). From then on each state or info change of a host runs refresh() again,
 * which edits rows_ in small steps instead of resetting the model. Both lists hold guarded
 * pointers, so readers skip hosts that have been destroyed.
 */
#include "MGKit/Model/PendingHostsModel.hpp"

#include <algorithm>

namespace mgkit {

QVariantList PendingHostsModel::hosts() const {
    QVariantList out;
    for (const auto& h : hosts_)
        if (h) out << QVariant::fromValue(static_cast<QObject*>(h.data()));
    return out;
}

void PendingHostsModel::setHosts(const QVariantList& hosts) {
    std::vector<HostModel*> models;
    for (const auto& v : hosts)
        if (auto* h = qobject_cast<HostModel*>(v.value<QObject*>())) models.push_back(h);
    setHostModels(models);
}

void PendingHostsModel::setHostModels(const std::vector<HostModel*>& hosts) {
    // Old connections are cut before the new ones are made; otherwise a host present in both lists
    // would call refresh() twice per signal.
    for (const auto& h : hosts_)
        if (h) disconnect(h, nullptr, this, nullptr);
    hosts_.assign(hosts.begin(), hosts.end());
    for (auto* h : hosts) {
        connect(h, &HostModel::stateChanged, this, &PendingHostsModel::refresh);
        connect(h, &HostModel::infoChanged, this, &PendingHostsModel::refresh);
        // Queued, so refresh() runs from the event loop after the host is gone, when the guarded
        // pointers to it already read null.
        connect(h, &QObject::destroyed, this, &PendingHostsModel::refresh, Qt::QueuedConnection);
    }
    emit hostsChanged();
    refresh();
}

void PendingHostsModel::refresh() {
    std::vector<HostModel*> wanted;
    for (const auto& h : hosts_)
        if (h && !h->isConnected()) wanted.push_back(h);
    const int before = count();
    // Rows that went (connected, or no longer listed), from the bottom so indexes hold.
    for (int i = count() - 1; i >= 0; --i) {
        // A null row fails this test too, which is how the row of a destroyed host gets removed.
        if (rows_[std::size_t(i)] && std::find(wanted.begin(), wanted.end(), rows_[std::size_t(i)].data()) != wanted.end())
            continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // Rows that came, at their place in the list's order; the rows left keep that order.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // With rows A and C, when B drops between them: A matches at 0, C is not B at 1, so B is
        // inserted there, and C then matches at 2.
        if (i < rows_.size() && rows_[i].data() == wanted[i]) continue;
        beginInsertRows({}, int(i), int(i));
        rows_.insert(rows_.begin() + std::ptrdiff_t(i), wanted[i]);
        endInsertRows();
    }
    // A notice turns from "Connecting" to "Reconnecting" once the host's info is in.
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1), {NoticeRole});
    if (count() != before) emit countChanged();
}

QString PendingHostsModel::summary() const {
    QStringList lines;
    for (const auto& h : rows_)
        if (h) lines << h->connectionNotice();
    return lines.join(u'\n');
}

QVariant PendingHostsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const auto& h = rows_[std::size_t(index.row())];
    // The host can be gone while its row still waits for the queued refresh().
    if (!h) return {};
    switch (role) {
    case HostIdRole: return h->hostIdText();
    case NoticeRole:
    case Qt::DisplayRole: return h->connectionNotice();
    default: return {};
    }
}

QHash<int, QByteArray> PendingHostsModel::roleNames() const { return {{HostIdRole, "hostId"}, {NoticeRole, "notice"}}; }

} // namespace mgkit
