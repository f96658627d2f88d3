#pragma once
// A list model of rows that a screen model computes itself (no record behind them): roles by
// name, rows by a unique id, synced in place so delegates keep their state across changes.

#include <utility>
#include <vector>

#include "MGKit/Records/RecordListModel.hpp"

namespace mgkit {

class RowList : public RecordListModel {
public:
    using RecordListModel::RecordListModel;
    using RecordListModel::Row;
    void sync(std::vector<Row> rows) { syncRows(std::move(rows)); }
};

} // namespace mgkit
