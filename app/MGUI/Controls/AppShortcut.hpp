#pragma once
// The app's own keyboard shortcuts, one table: menus and buttons take them from here, help texts
// show them ("New Terminal (Ctrl+Shift+T)"), and key handlers compare events with them.

#include <optional>
#include <vector>

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace mgui {

struct AppShortcut {
    QString name; // how QML asks for it
    QString title;
    QChar key;
    Qt::KeyboardModifiers modifiers;

    QKeySequence sequence() const;
    // "Ctrl+Shift+T": the modifiers in the system's order, then the key in upper case.
    QString symbols() const;
    // "New Terminal (Ctrl+Shift+T)".
    QString help() const;
    // Whether a key press is this shortcut: the same modifiers exactly, the same key.
    bool matches(int key, Qt::KeyboardModifiers modifiers) const;

    static const std::vector<AppShortcut>& all();
    static std::optional<AppShortcut> named(const QString& name);
};

class AppShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Empty for a name of no shortcut.
    Q_INVOKABLE QString sequence(const QString& name) const;
    Q_INVOKABLE QString help(const QString& name) const;
    Q_INVOKABLE QString title(const QString& name) const;
    // The keys a menu entry shows: of a shortcut named in the table, or of a key sequence given
    // as text or as a sequence ("Ctrl+Shift+T"); empty for nothing.
    Q_INVOKABLE QString shown(const QVariant& keys) const;
};

} // namespace mgui
