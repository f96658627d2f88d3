import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The app's menu, built at click time, with separators, submenus, symbols, check marks and key
// hints: put it over a view; `entries` returns the items ({id, title, symbol, objectName,
// enabled, destructive, separator, checkable, checked, shortcut, children}; a shortcut is a
// name of the app's table or a key sequence) and a chosen one comes back through
// `chosen`. A right click opens it at the pointer, `showUnder` below a control; either way it
// stays inside the window. Other presses pass through.
MouseArea {
    id: area
    property var entries: function() { return []; }
    signal chosen(var entry)
    // The menu shown, and the entry picked in it until it has closed.
    property Menu openMenu: null
    property var picked: null
    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton

    // Items are made inside the menu's content item, which addItem moves them within: a menu
    // is no item, and an item made with it as parent would stand outside the scene.
    function fill(menu, list) {
        // One column for check marks once any entry is checkable, so that every title starts at
        // the same x. Given as each item is made: a row already laid out kept its old margin.
        var checks = list.some(function(e) { return e.checkable === true && !e.separator; });
        for (var i = 0; i < list.length; ++i) {
            var e = list[i];
            if (e.separator) {
                menu.addItem(separatorComponent.createObject(menu.contentItem));
            } else if (e.children && e.children.length > 0) {
                var sub = menuComponent.createObject(menu, { title: e.title, objectName: e.objectName || "", openerChecks: checks });
                area.fill(sub, e.children);
                menu.addMenu(sub);
                // The item that opens the submenu shows its entry's symbol.
                var opener = menu.itemAt(menu.count - 1);
                if (opener) opener.entry = e;
            } else {
                menu.addItem(itemComponent.createObject(menu.contentItem, {
                    text: e.title, enabled: e.enabled !== false, objectName: e.objectName || "",
                    checkable: e.checkable === true, checked: e.checked === true, checkColumn: checks, entry: e }));
            }
        }
        // As wide as the widest entry, so that no title is cut.
        var widest = 200;
        for (var j = 0; j < menu.count; ++j) {
            var item = menu.itemAt(j);
            if (item) widest = Math.max(widest, item.implicitWidth + 24);
        }
        menu.width = widest;
    }
    // Whether a submenu made here keeps room for check marks (untyped: any menu may be asked).
    function keepsChecks(menu) {
        return menu !== null && menu !== undefined && menu.openerChecks === true;
    }
    function menuHeight(menu) {
        var h = menu.topPadding + menu.bottomPadding;
        for (var j = 0; j < menu.count; ++j) {
            var item = menu.itemAt(j);
            if (item) h += item.implicitHeight;
        }
        return h;
    }
    // Opens the menu of these entries at the anchor (a rectangle in this area's coordinates;
    // a point is an empty one), kept inside the window; the shown menu is returned. The menu
    // stands in the window's overlay, not in this area: an entry may remove the row the area is
    // on, and the menu outlives it. The chosen entry is given once the menu has closed, while
    // the area still stands, and the menu goes then.
    function showAt(list, anchor) {
        if (area.openMenu) area.openMenu.dismiss();
        var overlay = area.Overlay.overlay;
        var menu = menuComponent.createObject(overlay || area, { objectName: "context-menu", owner: area });
        area.fill(menu, list);
        area.openMenu = menu;
        menu.closed.connect(function() {
            var owner = menu.owner;
            menu.destroy();
            if (!owner) return;
            var entry = owner.picked;
            owner.picked = null;
            if (owner.openMenu === menu) owner.openMenu = null;
            if (entry) owner.chosen(entry);
        });
        var win = area.Window.window;
        var scene = area.mapToItem(null, anchor.x, anchor.y);
        var bounds = win ? Qt.rect(0, 0, win.width, win.height) : Qt.rect(scene.x, scene.y, 10000, 10000);
        var at = PopupPlacer.menu(Qt.rect(scene.x, scene.y, anchor.width, anchor.height),
                                  Qt.size(menu.width, area.menuHeight(menu)), bounds);
        var local = overlay ? at : area.mapFromItem(null, at.x, at.y);
        menu.popup(local.x, local.y);
        return menu;
    }
    // At a point of this area.
    function show(list, x, y) {
        return area.showAt(list, Qt.rect(x === undefined ? 0 : x, y === undefined ? area.height : y, 0, 0));
    }
    // Below an item (the control that opened it), aligned with its leading edge.
    function showUnder(list, item) {
        var p = item.mapToItem(area, 0, 0);
        return area.showAt(list, Qt.rect(p.x, p.y, item.width, item.height));
    }

    // Its row gone with the menu still open: the menu closes, choosing nothing.
    Component.onDestruction: if (area.openMenu) area.openMenu.dismiss()

    onPressed: (mouse) => {
        var list = area.entries();
        if (!RightClickRule.showsMenu(mouse.button, mouse.modifiers, true, list.length)) {
            mouse.accepted = false;
            return;
        }
        area.show(list, mouse.x, mouse.y);
    }

    Component {
        id: menuComponent
        Menu {
            // Whether the menu holding this one keeps room for check marks: its opener item,
            // made by the delegate, lines up with the others.
            property bool openerChecks: false
            // The area that opened it; null once that area is gone.
            property Item owner: null
            delegate: itemComponent
        }
    }
    Component {
        id: itemComponent
        PlainMenuItem {
            id: menuItem
            property var entry: null
            // Whether the menu keeps room for check marks (some entry of it is checkable).
            checkColumn: checkable || area.keepsChecks(subMenu)
            symbol: menuItem.entry && menuItem.entry.symbol ? menuItem.entry.symbol : ""
            symbolColumn: true
            destructive: menuItem.entry ? menuItem.entry.destructive === true : false
            shortcut: menuItem.entry && menuItem.entry.shortcut ? menuItem.entry.shortcut : ""
            onTriggered: if (!subMenu) area.picked = entry
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator { }
    }
}
