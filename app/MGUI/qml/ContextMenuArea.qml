import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A context menu built at click time, with separators, submenus and check marks: put it over a
// view; `entries` returns the items ({id, title, objectName, enabled, separator, checkable,
// checked, children}) and a chosen one comes back through `chosen`. Other presses pass through.
MouseArea {
    id: area
    property var entries: function() { return []; }
    signal chosen(var entry)
    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton

    function fill(menu, list) {
        for (var i = 0; i < list.length; ++i) {
            var e = list[i];
            if (e.separator) {
                menu.addItem(separatorComponent.createObject(menu));
            } else if (e.children && e.children.length > 0) {
                var sub = menuComponent.createObject(menu, { title: e.title, objectName: e.objectName || "" });
                area.fill(sub, e.children);
                menu.addMenu(sub);
            } else {
                menu.addItem(itemComponent.createObject(menu, {
                    text: e.title, enabled: e.enabled !== false, objectName: e.objectName || "",
                    checkable: e.checkable === true, checked: e.checked === true, entry: e }));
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
    // Opens the menu of these entries where the pointer is; the shown menu is returned.
    function show(list) {
        var menu = menuComponent.createObject(area, { objectName: "context-menu" });
        area.fill(menu, list);
        menu.closed.connect(function() { Qt.callLater(function() { menu.destroy(); }); });
        menu.popup();
        return menu;
    }

    onPressed: (mouse) => {
        var list = area.entries();
        if (!RightClickRule.showsMenu(mouse.button, mouse.modifiers, true, list.length)) {
            mouse.accepted = false;
            return;
        }
        area.show(list);
    }

    Component {
        id: menuComponent
        Menu { }
    }
    Component {
        id: itemComponent
        MenuItem {
            property var entry
            Accessible.name: text
            onTriggered: area.chosen(entry)
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator { }
    }
}
