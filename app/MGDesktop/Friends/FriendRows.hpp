#pragma once
// A list of rows for the friends screens, synced in place from what the directory holds now.

#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/RecordListModel.hpp"

namespace mgdesktop {

class FriendRows : public mgkit::RecordListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using Row = mgkit::RecordListModel::Row;
    explicit FriendRows(QStringList roles, QObject* parent = nullptr) : RecordListModel(std::move(roles), parent) {}
    void sync(std::vector<Row> rows) { syncRows(std::move(rows)); }
};

} // namespace mgdesktop
