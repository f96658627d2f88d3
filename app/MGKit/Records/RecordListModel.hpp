#pragma once
// Records for QML: one list model per record list, whose roles are the record's field names (as
// its declaration gives them) plus any computed members, with each row's values converted once.
// Events change rows in place (one dataChanged for the roles that changed); a list that is
// synced moves, inserts and removes rows; only a whole new list resets the model.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

// A JSON value as QML takes it: null as an empty variant, objects as maps, arrays as lists.
QVariant toVariant(const mg_proto::json::Value& value);

class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RecordListModel(QStringList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const QStringList& roles() const { return roles_; }
    // The row of the record with this id, or -1.
    Q_INVOKABLE int indexOf(const QString& id) const;
    // One row as a map from role name to value.
    Q_INVOKABLE QVariantMap get(int row) const;
    QVariant value(int row, const QString& role) const;

signals:
    void countChanged();

protected:
    struct Row {
        QString id;
        QVariantList values; // in role order
        // Rows of one nonzero stamp hold the same values: one given again is taken as it is.
        std::uint64_t stamp = 0;
        // When set, it makes the values the first time any is read (`values` is empty until
        // then): a list of thousands whose view shows a screenful makes a screenful. A row nobody
        // has read is changed without a word, as nothing shows it.
        std::shared_ptr<const std::function<QVariantList()>> make = nullptr;
    };
    // Changes the row with the id in place, or appends it.
    void putRow(Row row);
    bool removeRowWithId(const QString& id);
    void resetRows(std::vector<Row> rows);
    // Becomes these rows, in this order, in place: rows whose id went are removed, new ones
    // inserted, others moved and told of the roles that changed. Ids are unique.
    void syncRows(std::vector<Row> rows);
    // The same ids in the same order, and only these rows, by their index, given anew: a change
    // of one record in a list of thousands walks no other row. False, with nothing changed, when
    // a row's id is not the one at its index.
    bool changeRows(std::vector<std::pair<int, Row>>& rows);

private:
    // The index of the rows from `from` on, the rows before it in place.
    void reindex(int from = 0);
    // Stores the row's values in place, telling the roles that changed.
    void changeRow(int at, Row row);
    // The row's values, made now if they were not yet.
    const QVariantList& valuesAt(int at) const;

    QStringList roles_;
    mutable std::vector<Row> rows_; // values are made as they are first read

    QHash<QString, int> index_;
};

// The field names of a record's declaration.
template <class T>
QStringList recordRoleNames() {
    QStringList out;
    for (auto key : mg_proto::json::RecordCodec<T>::keys()) out << qs(key);
    return out;
}

template <class T>
class RecordList : public RecordListModel {
public:
    using IdOf = std::function<QString(const T&)>;
    struct Computed {
        QString role;
        std::function<QVariant(const T&)> value;
    };

    explicit RecordList(IdOf idOf, std::vector<Computed> computed = {}, QObject* parent = nullptr)
        : RecordListModel(rolesWith(computed), parent), idOf_(std::move(idOf)), computed_(std::move(computed)) {}

    // A changed or new record, from an event.
    void put(const T& record) { putRow(row(record)); }
    bool remove(const QString& id) { return removeRowWithId(id); }
    // A whole list that keeps the rows of the records still in it.
    void sync(const std::vector<T>& records) {
        std::vector<Row> rows;
        rows.reserve(records.size());
        for (const auto& r : records) rows.push_back(row(r));
        syncRows(std::move(rows));
    }
    // A whole list, from a list reply.
    void setRecords(const std::vector<T>& records) {
        std::vector<Row> rows;
        rows.reserve(records.size());
        for (const auto& r : records) rows.push_back(row(r));
        resetRows(std::move(rows));
    }

private:
    static QStringList rolesWith(const std::vector<Computed>& computed) {
        auto roles = recordRoleNames<T>();
        for (const auto& c : computed) roles << c.role;
        return roles;
    }

    Row row(const T& record) const {
        const auto object = encodeRecord(record);
        Row r{idOf_(record), {}};
        r.values.reserve(roles().size());
        for (auto key : mg_proto::json::RecordCodec<T>::keys()) {
            const auto* v = object.find(key);
            r.values.push_back(v ? toVariant(*v) : QVariant());
        }
        for (const auto& c : computed_) r.values.push_back(c.value(record));
        return r;
    }

    IdOf idOf_;
    std::vector<Computed> computed_;
};

} // namespace mgkit
