#pragma once
// The hosts of a list that are not connected, in the list's order, each with its notice
// ("Connecting to …", "Reconnecting to …"): what the connection banner shows. Rows come and go
// in place as hosts drop and return.

#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class PendingHostsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList hosts READ hosts WRITE setHosts NOTIFY hostsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Every notice on its own line, for the banner's one accessible element.
    Q_PROPERTY(QString summary READ summary NOTIFY countChanged)

public:
    enum Role { HostIdRole = Qt::UserRole + 1, NoticeRole };

    explicit PendingHostsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    QVariantList hosts() const;
    void setHosts(const QVariantList& hosts);
    void setHostModels(const std::vector<HostModel*>& hosts);
    int count() const noexcept { return int(rows_.size()); }
    QString summary() const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void hostsChanged();
    void countChanged();

private:
    void refresh();

    std::vector<QPointer<HostModel>> hosts_;
    std::vector<QPointer<HostModel>> rows_;
};

} // namespace mgkit
