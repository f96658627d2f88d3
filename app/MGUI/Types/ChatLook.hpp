#pragma once
// How the chat chrome looks, for the views: the symbol and colour of a state mark ("doing",
// "done", "stopped", …), the app's named colours, and the terminal theme's colours.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class ChatLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor terminalBackground READ terminalBackground CONSTANT)
    Q_PROPERTY(QColor terminalHeaderBackground READ terminalHeaderBackground CONSTANT)
    Q_PROPERTY(QColor terminalForeground READ terminalForeground CONSTANT)
    Q_PROPERTY(QColor terminalSecondary READ terminalSecondary CONSTANT)
    Q_PROPERTY(QColor purple READ purple CONSTANT)

public:
    using QObject::QObject;
    // The drawing of a state mark; a neutral dot's name for an unknown mark.
    Q_INVOKABLE static QString markSymbol(const QString& mark);
    Q_INVOKABLE static QColor markColor(const QString& mark);
    // "secondary", "green", "orange", "blue", "red", "yellow", "purple"; the fallback for others.
    Q_INVOKABLE static QColor named(const QString& name, const QColor& fallback);

    static QColor terminalBackground();
    static QColor terminalHeaderBackground();
    static QColor terminalForeground();
    static QColor terminalSecondary();
    static QColor purple() { return QColor(0xaf, 0x52, 0xde); }
};

} // namespace mgui
