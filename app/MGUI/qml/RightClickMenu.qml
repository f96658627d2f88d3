import QtQuick
import QtQuick.Controls
import MossyGecko.Desktop 1.0

// A context menu built at click time: put it over a view; `items` returns [{title, action}].
// Other presses pass through to the view.
MouseArea {
    id: area
    required property AppModel appModel
    property var items: function() { return []; }
    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onPressed: (mouse) => {
        var list = area.items();
        if (!area.appModel.showsContextMenu(mouse.button, mouse.modifiers, true, list.length)) {
            mouse.accepted = false;
            return;
        }
        menu.entries = list;
        menu.popup();
    }
    Menu {
        id: menu
        objectName: "right-click-menu"
        property var entries: []
        Repeater {
            model: menu.entries
            MenuItem {
                required property var modelData
                text: modelData.title
                onTriggered: modelData.action()
            }
        }
    }
}
