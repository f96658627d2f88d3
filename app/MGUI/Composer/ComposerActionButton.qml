import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A round icon button of the composer: the symbol shows, the title is for accessibility.
AbstractButton {
    id: button
    property string title
    property string symbol
    implicitWidth: 24
    implicitHeight: 24
    hoverEnabled: true
    Accessible.name: title
    Accessible.role: Accessible.Button
    ToolTip.visible: hovered && ToolTip.text !== ""
    ToolTip.delay: 600
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: button.symbol
            size: 22
            color: button.enabled ? button.palette.buttonText : button.palette.mid
            opacity: button.pressed ? 0.6 : 1
        }
    }
    background: null
}
