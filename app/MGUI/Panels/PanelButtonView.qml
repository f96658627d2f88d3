import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A button node: a press goes to the host; while it is on its way the title gives way to a
// spinner, and while the host holds its event a clock stands before the title.
Button {
    id: button
    property var fields: ({})
    property AgentPanelController controller: null
    readonly property bool sending: fields.sending === true
    objectName: "panel-button-" + fields.id
    text: fields.title
    enabled: !sending
    highlighted: fields.style === "primary"
    Accessible.name: fields.title
    Accessible.description: fields.help
    ToolTip.visible: hovered && fields.help !== ""
    ToolTip.text: fields.help
    palette.buttonText: fields.style === "destructive" ? "#d93a3a" : undefined
    contentItem: Row {
        spacing: 4
        opacity: button.sending ? 0 : 1
        Symbol {
            visible: button.fields.waiting === true
            anchors.verticalCenter: parent.verticalCenter
            name: "clock"
            size: 12
            color: "#ff9500"
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            title: button.fields.title
            color: button.fields.style === "destructive" ? "#d93a3a" : button.palette.buttonText
            font.weight: button.highlighted ? Font.DemiBold : Font.Normal
        }
    }
    // Over the hidden title while the press is on its way, so the button keeps its size.
    BusyIndicator {
        anchors.centerIn: parent
        visible: button.sending
        running: visible
        width: 16
        height: 16
    }
    onClicked: controller.press(fields.id)
}
