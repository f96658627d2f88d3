/*
 * Keeps the rows of a QML list and turns each update into narrow model signals. rows_ holds the
 * rows and index_ maps each id to its position, so every insert, move or removal has to update
 * both between its begin and end calls. Reads of values go through valuesAt, which makes pending
 * ones, and updates of a held row go through changeRow, which compares old with new.
 */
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
        // Up to 2^63 - 1 the number stays exact; above that it becomes a double, which can lose
        // low digits: 2^64 - 1 reads as 2^64.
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
    // The inverse of roleNames: the first role is Qt::UserRole + 1 and gives column 0. Qt's own
    // roles, such as Qt::DisplayRole, come out negative and get an empty variant.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || column < 0 || column >= roles_.size()) return {};
    return valuesAt(index.row()).value(column);
}

// Const, yet it may fill the row. Clearing `make` lets it run once only and also marks the row as
// read, which changeRow relies on. The reference holds only until rows_ changes.
const QVariantList& RecordListModel::valuesAt(int at) const {
    auto& row = rows_[static_cast<std::size_t>(at)];
    if (row.make) {
        row.values = (*row.make)();
        row.make.reset();
    }
    return row.values;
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
    const auto& values = valuesAt(row);
    for (int i = 0; i < roles_.size(); ++i) out.insert(roles_[i], values.value(i));
    return out;
}

QVariant RecordListModel::value(int row, const QString& role) const {
    const auto column = roles_.indexOf(role);
    if (row < 0 || row >= count() || column < 0) return {};
    return valuesAt(row).value(column);
}

void RecordListModel::putRow(Row row) {
    const int at = indexOf(row.id);
    if (at < 0) {
        beginInsertRows({}, count(), count());
        // count() is still the old size here, which is the index the new row gets.
        index_.insert(row.id, count());
        rows_.push_back(std::move(row));
        endInsertRows();
        emit countChanged();
        return;
    }
    changeRow(at, std::move(row));
}

void RecordListModel::changeRow(int at, Row row) {
    auto& held = rows_[static_cast<std::size_t>(at)];
    // Stamp 0 means unstamped, so such rows go on to the comparison.
    if (row.stamp != 0 && row.stamp == held.stamp) return;
    held.stamp = row.stamp;
    if (held.make) {
        held.values = std::move(row.values);
        // Replaced even by null: a function left over from the old row would overwrite the new
        // values at the next read.
        held.make = std::move(row.make);
        return;
    }
    // The held row has been read, so the new values are needed now to find which roles differ.
    if (row.make) row.values = (*row.make)();
    auto& old = held.values;
    auto& values = row.values;
    // A row a caller kept and gave again is the same values.
    if (old.isSharedWith(values)) return;
    QList<int> changed;
    for (int i = 0; i < roles_.size(); ++i)
        if (old.value(i) != values.value(i)) changed << Qt::UserRole + 1 + i;
    // Must return here, as Qt takes an empty role list in dataChanged to mean that all roles
    // changed.
    if (changed.isEmpty()) return;
    old = std::move(values);
    const auto idx = index(at);
    emit dataChanged(idx, idx, changed);
}

bool RecordListModel::changeRows(std::vector<std::pair<int, Row>>& rows) {
    // Every pair is checked before the first row is moved from, so after a false the caller's rows
    // are still whole.
    for (const auto& [at, row] : rows)
        if (at < 0 || at >= count() || rows_[static_cast<std::size_t>(at)].id != row.id) return false;
    for (auto& [at, row] : rows) changeRow(at, std::move(row));
    return true;
}

// Removes first, then places rows from the top. Held A B C D and wanted A E D B: C goes, E is
// inserted at 1, D moves from 3 to 2, and B is then in place.
void RecordListModel::syncRows(std::vector<Row> rows) {
    const int before = count();
    // Most syncs change values only: the same ids in the same order.
    bool sameIds = rows.size() == rows_.size();
    for (std::size_t i = 0; sameIds && i < rows.size(); ++i) sameIds = rows[i].id == rows_[i].id;
    if (sameIds) {
        for (int i = 0; i < before; ++i) changeRow(i, std::move(rows[static_cast<std::size_t>(i)]));
        return;
    }
    QSet<QString> kept;
    kept.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) kept.insert(r.id);
    // Each run of rows that went, and each run of new ones, in one step: a list of thousands
    // fills or empties in one pass, not one pass per row.
    for (int last = count() - 1; last >= 0;) {
        if (kept.contains(rows_[static_cast<std::size_t>(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
        beginRemoveRows({}, first, last);
        // reindex(first) only writes the rows that remain, so without this the ids that went would
        // still be found when `first` is above 0.
        for (int i = first; i <= last; ++i) index_.remove(rows_[static_cast<std::size_t>(i)].id);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        reindex(first);
        endRemoveRows();
        // Going from the end keeps the positions still to be visited valid after each removal.
        last = first - 1;
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto& wanted = rows[static_cast<std::size_t>(i)];
        const int at = indexOf(wanted.id);
        if (at < 0) {
            int end = i + 1;
            while (end < static_cast<int>(rows.size()) && indexOf(rows[static_cast<std::size_t>(end)].id) < 0) ++end;
            beginInsertRows({}, i, end - 1);
            // These entries of `rows` are now moved from; the jump of i below skips them.
            rows_.insert(rows_.begin() + i, std::make_move_iterator(rows.begin() + i), std::make_move_iterator(rows.begin() + end));
            reindex(i);
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (at != i) {
            // Rows before i are already in place, so the row moves up.
            beginMoveRows({}, at, at, {}, i);
            auto moved = std::move(rows_[static_cast<std::size_t>(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + i, std::move(moved));
            reindex(i);
            endMoveRows();
        }
        // Comes after the move, so that dataChanged names the row's final index.
        changeRow(i, std::move(wanted));
    }
    // Told once at the end, and not at all when as many rows came as went.
    if (count() != before) emit countChanged();
}

bool RecordListModel::removeRowWithId(const QString& id) {
    const int at = indexOf(id);
    if (at < 0) return false;
    beginRemoveRows({}, at, at);
    index_.remove(id);
    rows_.erase(rows_.begin() + at);
    reindex(at);
    endRemoveRows();
    emit countChanged();
    return true;
}

void RecordListModel::resetRows(std::vector<Row> rows) {
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    // Before endResetModel, as views may look rows up as soon as it signals.
    reindex();
    endResetModel();
    if (countChanges) emit countChanged();
}

void RecordListModel::reindex(int from) {
    // Only a full rebuild drops old ids; with a later start the caller removes them first.
    if (from == 0) index_.clear();
    for (auto i = static_cast<std::size_t>(from); i < rows_.size(); ++i) index_.insert(rows_[i].id, static_cast<int>(i));
}

} // namespace mgkit
