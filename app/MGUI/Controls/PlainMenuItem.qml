import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The one menu entry of the app: its symbol, its title as plain text (it may come from outside),
// its keys at the right edge ("Ctrl+Shift+T"), beside the check mark and the submenu arrow where
// it has them; faded when disabled, red when destructive.
MenuItem {
    id: control
    // A bundled symbol's name; empty draws none.
    property string symbol: ""
    // Keeps a symbol's room without one, so that every title of a menu starts at one x.
    property bool symbolColumn: symbol !== ""
    // Keeps the check mark's room without one, for the same reason.
    property bool checkColumn: checkable
    property bool destructive: false
    // The keys shown at the right: a shortcut's name in the app's table or a key sequence; by
    // default the action's own.
    property var shortcut: control.action ? control.action.shortcut : ""
    readonly property string keys: AppShortcuts.shown(control.shortcut)
    readonly property color tint: control.destructive ? PopupPlacer.destructiveColor
                                : control.highlighted || control.down ? control.palette.highlightedText : control.palette.windowText
    Accessible.name: text
    contentItem: RowLayout {
        spacing: 8
        opacity: control.enabled ? 1 : 0.4
        Item {
            // The check mark's room.
            visible: implicitWidth > 0
            implicitWidth: control.checkColumn && control.indicator ? control.indicator.width + control.spacing - 8 : 0
        }
        Item {
            visible: control.symbolColumn
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Symbol {
                objectName: control.objectName === "" ? "menu-item-symbol" : control.objectName + "-symbol"
                anchors.centerIn: parent
                visible: name !== ""
                name: control.symbol
                size: 14
                color: control.tint
            }
        }
        PlainLabel {
            objectName: control.objectName === "" ? "menu-item-title" : control.objectName + "-title"
            title: control.text
            color: control.tint
            font: control.font
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        PlainLabel {
            objectName: control.objectName === "" ? "menu-item-keys" : control.objectName + "-keys"
            visible: control.keys !== ""
            text: control.keys
            color: control.tint
            opacity: 0.6
            font: control.font
            horizontalAlignment: Text.AlignRight
            Layout.leftMargin: 24
        }
        Item {
            // The submenu arrow's room.
            visible: implicitWidth > 0
            implicitWidth: control.subMenu && control.arrow ? control.arrow.width + control.spacing - 8 : 0
        }
    }
}
