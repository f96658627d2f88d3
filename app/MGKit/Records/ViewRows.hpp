#pragma once
// Rows a model works out for a view (not records of the host): each row an id and its values in
// role order, synced in place like the record lists.

#include <vector>

#include "MGKit/Records/RecordListModel.hpp"

namespace mgkit {

class ViewRows : public RecordListModel {
public:
    using RecordListModel::RecordListModel;
    struct Item {
        QString id;
        QVariantList values; // in role order
    };
    void sync(std::vector<Item> items) {
        std::vector<Row> rows;
        rows.reserve(items.size());
        for (auto& i : items) rows.push_back(Row{std::move(i.id), std::move(i.values)});
        syncRows(std::move(rows));
    }
};

} // namespace mgkit
