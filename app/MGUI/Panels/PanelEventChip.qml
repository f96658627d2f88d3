import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One answer given on an agent panel, as a capsule with its panel's symbol: on a sent message,
// or among the composer's chips while it waits, where it can still be taken back.
Rectangle {
    id: chip
    // The host whose panel the answer was given on, for the panel's symbol.
    property HostModel host: null
    property string panelId: ""
    property string summary: ""
    // The control's label, which the remove button names.
    property string label: ""
    readonly property string symbol: Symbols.panelSymbol(lookup.symbol)
    property bool removable: false
    signal remove()
    objectName: removable ? "pending-panel-event" : "panel-event-chip"
    implicitWidth: line.implicitWidth + 16
    implicitHeight: line.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
    Accessible.role: Accessible.StaticText
    Accessible.name: summary
    ToolTip.visible: removable && hover.hovered
    ToolTip.text: "Waiting for your next message"
    HoverHandler { id: hover }
    AgentPanelController {
        id: lookup
        host: chip.host
        panelId: chip.panelId
    }
    Row {
        id: line
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Symbol {
            objectName: "panel-event-symbol"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: 12
            color: chip.palette.text
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 280)
            text: chip.summary
            font.pixelSize: 11
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        SymbolButton {
            objectName: "pending-panel-event-remove"
            visible: chip.removable
            flat: true
            symbol: "xmark.circle.fill"
            Accessible.name: "Remove " + chip.label
            onClicked: chip.remove()
        }
    }
}
