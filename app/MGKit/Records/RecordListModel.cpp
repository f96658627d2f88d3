#include "MGKit/Records/RecordListModel.hpp"

#include <limits>

#include <QSet>
#include <QVariantMap>

namespace mgkit {

QVariant toVariant(const mg_proto::json::Value& value) {
    using mg_proto::json::Kind;
    switch (value.kind()) {
    case Kind::Null: return {};
    case Kind::Bool: return value.as_bool();
    case Kind::Int: return static_cast<qint64>(value.as_int());
    case Kind::UInt:
        if (value.as_uint() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(value.as_uint());
        return static_cast<double>(value.as_uint());
    case Kind::Double: return value.as_double();
    case Kind::String: return qs(value.as_string());
    case Kind::Array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.as_array().size()));
        for (const auto& e : value.as_array()) list.push_back(toVariant(e));
        return list;
    }
    case Kind::Object: {
        QVariantMap map;
        for (const auto& m : value.as_object()) map.insert(qs(m.key), toVariant(m.value));
        return map;
    }
    }
    return {};
}

RecordListModel::RecordListModel(QStringList roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || column < 0 || column >= roles_.size()) return {};
    return rows_[static_cast<std::size_t>(index.row())].values.value(column);
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_[i].toUtf8());
    return names;
}

int RecordListModel::indexOf(const QString& id) const { return index_.value(id, -1); }

QVariantMap RecordListModel::get(int row) const {
    QVariantMap out;
    if (row < 0 || row >= count()) return out;
    const auto& values = rows_[static_cast<std::size_t>(row)].values;
    for (int i = 0; i < roles_.size(); ++i) out.insert(roles_[i], values.value(i));
    return out;
}

QVariant RecordListModel::value(int row, const QString& role) const {
    const auto column = roles_.indexOf(role);
    if (row < 0 || row >= count() || column < 0) return {};
    return rows_[static_cast<std::size_t>(row)].values.value(column);
}

void RecordListModel::putRow(Row row) {
    const int at = indexOf(row.id);
    if (at < 0) {
        beginInsertRows({}, count(), count());
        index_.insert(row.id, count());
        rows_.push_back(std::move(row));
        endInsertRows();
        emit countChanged();
        return;
    }
    changeRow(at, std::move(row.values));
}

void RecordListModel::changeRow(int at, QVariantList values) {
    auto& old = rows_[static_cast<std::size_t>(at)].values;
    QList<int> changed;
    for (int i = 0; i < roles_.size(); ++i)
        if (old.value(i) != values.value(i)) changed << Qt::UserRole + 1 + i;
    if (changed.isEmpty()) return;
    old = std::move(values);
    const auto idx = index(at);
    emit dataChanged(idx, idx, changed);
}

void RecordListModel::syncRows(std::vector<Row> rows) {
    const int before = count();
    QSet<QString> kept;
    for (const auto& r : rows) kept.insert(r.id);
    for (int i = count() - 1; i >= 0; --i) {
        if (kept.contains(rows_[static_cast<std::size_t>(i)].id)) continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        reindex();
        endRemoveRows();
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto& wanted = rows[static_cast<std::size_t>(i)];
        const int at = indexOf(wanted.id);
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, std::move(wanted));
            reindex();
            endInsertRows();
            continue;
        }
        if (at != i) {
            // Rows before i are already in place, so the row moves up.
            beginMoveRows({}, at, at, {}, i);
            auto moved = std::move(rows_[static_cast<std::size_t>(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + i, std::move(moved));
            reindex();
            endMoveRows();
        }
        changeRow(i, std::move(wanted.values));
    }
    if (count() != before) emit countChanged();
}

bool RecordListModel::removeRowWithId(const QString& id) {
    const int at = indexOf(id);
    if (at < 0) return false;
    beginRemoveRows({}, at, at);
    rows_.erase(rows_.begin() + at);
    reindex();
    endRemoveRows();
    emit countChanged();
    return true;
}

void RecordListModel::resetRows(std::vector<Row> rows) {
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    reindex();
    endResetModel();
    if (countChanges) emit countChanged();
}

void RecordListModel::reindex() {
    index_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) index_.insert(rows_[i].id, static_cast<int>(i));
}

} // namespace mgkit
