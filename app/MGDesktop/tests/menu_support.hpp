#pragma once
// What an open context menu draws, read as a person sees it: each entry's title and the symbol
// it shows ("none" without one), then " destructive" for an entry drawn as destructive, a divider
// as "-".

#include <functional>

#include <QMetaObject>
#include <QQuickItem>
#include <QStringList>
#include <QTest>

#include "MGUI/Symbols/SymbolMap.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {

// Opens the menu of `on` with `open`, reads it (keeping a picture of it under `shot` when
// pictures are asked for), and closes it again; empty when none opened.
inline QStringList drawnMenu(QQuickItem* on, const std::function<void()>& open, const QString& shot = {}) {
    QStringList drawn;
    open();
    QObject* menu = nullptr;
    // The menu stands in the window's overlay, not under the item it opened on.
    auto* window = on->window();
    if (!spinUntil([&] { return (menu = window->findChild<QObject*>("context-menu")) && menu->property("opened").toBool(); }, 5s))
        return drawn;
    if (!shot.isEmpty()) {
        QTest::qWait(150);
        saveShot(on->window(), shot);
    }
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry) continue;
        if (entry->inherits("QQuickMenuSeparator")) {
            drawn << "-";
            continue;
        }
        const auto name = entry->objectName().isEmpty() ? QStringLiteral("menu-item-symbol") : entry->objectName() + "-symbol";
        auto* symbol = qobject_cast<QQuickItem*>(findItemNamed(entry, name));
        const bool draws = symbol && symbol->isVisible() && mgui::hasSymbol(symbol->property("name").toString());
        drawn << entry->property("text").toString() + " " + (draws ? symbol->property("name").toString() : QStringLiteral("none")) +
                     (entry->property("destructive").toBool() ? QStringLiteral(" destructive") : QString());
    }
    QMetaObject::invokeMethod(menu, "close");
    spinUntil([&] { return window->findChild<QObject*>("context-menu") == nullptr; }, 5s);
    return drawn;
}

} // namespace mgdesktop::testing
