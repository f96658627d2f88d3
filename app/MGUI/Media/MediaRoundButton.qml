import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A round icon button of the media viewer: a white symbol on a dark translucent disc, so it reads
// over the dark viewer and over any picture beneath it. Its label is its accessible name and its
// tooltip.
RoundButton {
    id: control
    required property string symbol
    property string label: ""
    implicitWidth: 44
    implicitHeight: 44
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: hovered && label !== ""
    ToolTip.delay: 600
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: control.symbol
            size: 18
            color: "white"
            opacity: control.enabled ? 1 : 0.4
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.down ? "#c0505050" : control.hovered ? "#b0383838" : "#a0202020"
        border.width: 1
        border.color: "#40ffffff"
    }
}
