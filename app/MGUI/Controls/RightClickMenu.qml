import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A context menu built at click time: put it over a view; `entries` returns the items, each with
// a `title` (and optionally `enabled`, `checked`, `objectName`), and a chosen one comes back through `chosen`. Other presses pass through to the view.
MouseArea {
    id: area
    property var entries: function() { return []; }
    signal chosen(var entry)
    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onPressed: (mouse) => {
        var list = area.entries();
        if (!RightClickRule.showsMenu(mouse.button, mouse.modifiers, true, list.length)) {
            mouse.accepted = false;
            return;
        }
        menu.items = list;
        menu.popup();
    }
    PlainMenu {
        id: menu
        objectName: "right-click-menu"
        property var items: []
        Repeater {
            model: menu.items
            PlainMenuItem {
                required property var modelData
                text: modelData.title
                enabled: modelData.enabled !== false
                checkable: modelData.checked !== undefined
                checked: modelData.checked === true
                objectName: modelData.objectName || ""
                Accessible.name: modelData.title
                onTriggered: area.chosen(modelData)
            }
        }
    }
}
