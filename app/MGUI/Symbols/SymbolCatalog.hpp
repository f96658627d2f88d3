#pragma once
// The bundled symbols' names, for the sheet that shows them all, and how a state icon's symbol
// moves.

#include <QColor>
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
    // The motion of an animated state icon drawn with that symbol (its own or its lane's):
    // "tap" for working, "trace" for monitoring, "wave" for needs input; empty otherwise.
    Q_INVOKABLE static QString stateMotion(const QString& symbol);
    // An agent panel's own symbol where we draw it, else the panels' symbol.
    Q_INVOKABLE static QString panelSymbol(const QString& symbol);
    // A state icon by its name ("doing", "needsInput", …): its symbol (empty for an unknown
    // name) and its colour in the light or dark look, the fallback for the secondary colour.
    Q_INVOKABLE static QString stateSymbol(const QString& state);
    Q_INVOKABLE static QColor stateColor(const QString& state, bool dark, const QColor& fallback);
    // Its words ("Monitoring"); empty for an unknown name.
    Q_INVOKABLE static QString stateLabel(const QString& state);
    // Which of a stack's `count` icons shows at that moment (milliseconds since 1970), and how
    // long until the next one: every stack changes at the same moments.
    Q_INVOKABLE static int stateCycleIndex(int count, double unixMs);
    Q_INVOKABLE static int msToNextStateCycle(double unixMs);
};

} // namespace mgui
