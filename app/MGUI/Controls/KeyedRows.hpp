#pragma once
// A list of maps as a list model whose rows keep their identity by a key ("id" unless told
// otherwise): a new list that holds the same keys changes those rows in place, so their delegates
// stay (with their state, their motion and a press in flight) where a script array given to a
// Repeater makes every delegate anew on each change.

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/RowList.hpp"

namespace mgui {

class KeyedRows : public mgkit::RowList {
    Q_OBJECT
    QML_ELEMENT
    // Each a map; its `key` member names the row. Rows without a key, or with one met before,
    // are left out.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)

public:
    explicit KeyedRows(QObject* parent = nullptr);

    QVariantList items() const { return items_; }
    void setItems(const QVariantList& items);
    QString key() const { return key_; }
    void setKey(const QString& key);

signals:
    void itemsChanged();
    void keyChanged();

private:
    void sync();

    QVariantList items_;
    QString key_ = QStringLiteral("id");
};

} // namespace mgui
