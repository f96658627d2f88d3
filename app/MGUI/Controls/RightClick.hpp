#pragma once
// The right-click rule of menus built at click time: a menu shows for a right click, or a
// Control-click, inside the view, when it has at least one item. Views reach it through the
// RightClickRule singleton.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mgui {

// Whether a press shows the context menu (and is consumed).
bool rightClickShowsMenu(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool inside, int itemCount);

class RightClickRule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RightClickRule(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool showsMenu(int button, int modifiers, bool inside, int itemCount) const {
        return rightClickShowsMenu(Qt::MouseButton(button), Qt::KeyboardModifiers::fromInt(modifiers), inside, itemCount);
    }
};

} // namespace mgui
