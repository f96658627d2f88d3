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
    // The widest the button may grow; a longer title is cut short.
    property real maxWidth: Infinity
    // Its width with the whole title.
    readonly property real naturalWidth: metrics.advanceWidth + leftPadding + rightPadding + clockSpace
    // The content is deferred: nothing in it may carry an id, so its sizes are known out here.
    readonly property bool waiting: fields.waiting === true
    readonly property real clockSpace: waiting ? 12 + 4 : 0
    TextMetrics {
        id: metrics
        font: button.font
        text: PlainTexts.title(button.fields.title ?? "")
    }
    objectName: "panel-button-" + fields.id
    text: fields.title
    enabled: !sending
    width: Math.min(implicitWidth, maxWidth)
    highlighted: fields.style === "primary"
    font.weight: highlighted ? Font.DemiBold : Font.Normal
    Accessible.name: fields.title
    Accessible.description: fields.help
    // The panel's own words: plain text.
    PlainToolTip {
        text: button.fields.help ?? ""
        visible: button.hovered && text !== ""
    }
    palette.buttonText: fields.style === "destructive" ? "#d93a3a" : undefined
    contentItem: Row {
        spacing: 4
        opacity: button.sending ? 0 : 1
        Symbol {
            visible: button.waiting
            anchors.verticalCenter: parent.verticalCenter
            name: "clock"
            size: 12
            color: "#ff9500"
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.maxWidth - button.leftPadding - button.rightPadding - button.clockSpace)
            title: button.fields.title
            color: button.fields.style === "destructive" ? "#d93a3a" : button.palette.buttonText
            font: button.font
        }
    }
    // Over the hidden title while the press is on its way, so the button keeps its size.
    Spinner {
        anchors.centerIn: parent
        visible: button.sending
        running: visible
        width: 16
        height: 16
    }
    onClicked: controller.press(fields.id)
}
