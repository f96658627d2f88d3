#pragma once
// The bundled symbols' names, for the sheet that shows them all.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class SymbolCatalog : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbols)
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)

public:
    using QObject::QObject;
    QStringList names() const;
};

} // namespace mgui
