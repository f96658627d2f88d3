/*
 * Rebuilds the whole row list from the stored items whenever the items or the key change, and
 * leaves it to the base list model to match the rows by id.
 */
#include "MGUI/Controls/KeyedRows.hpp"

#include <QSet>
#include <QVariantMap>

namespace mgui {

// One role: the row's map, as `modelData` would give it.
KeyedRows::KeyedRows(QObject* parent) : RowList({QStringLiteral("item")}, parent) {}

void KeyedRows::setItems(const QVariantList& items) {
    items_ = items;
    sync();
    emit itemsChanged();
}

void KeyedRows::setKey(const QString& key) {
    if (key_ == key) return;
    key_ = key;
    sync();
    emit keyChanged();
}

void KeyedRows::sync() {
    std::vector<Row> rows;
    rows.reserve(std::size_t(items_.size()));
    QSet<QString> seen;
    for (const auto& item : items_) {
        const auto map = item.toMap();
        const auto id = map.value(key_).toString();
        // Ids are compared as strings, so 1 and "1" collide; of a, b, a the first a stays. An item
        // that is not a map has no id and is dropped.
        if (id.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        rows.push_back(Row{id, {QVariant(map)}});
    }
    RowList::sync(std::move(rows));
}

} // namespace mgui
