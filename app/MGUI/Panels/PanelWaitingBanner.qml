import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The banner above a panel whose events the host holds: how many, for whom, and "Send now"
// when a chat owns the panel.
Rectangle {
    id: banner
    objectName: "panel-waiting-banner"
    property AgentPanelController controller: null
    implicitHeight: line.implicitHeight + 24
    radius: 12
    color: Qt.rgba(1, 0.58, 0, 0.15)
    Accessible.role: Accessible.Grouping
    Accessible.name: summary.text

    Row {
        id: line
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Symbol { name: "clock"; size: 14; color: "#ff9500"; anchors.verticalCenter: parent.verticalCenter }
        PlainLabel {
            id: summary
            objectName: "panel-waiting-summary"
            anchors.verticalCenter: parent.verticalCenter
            width: line.width - 24 - (send.visible ? send.width + 10 : 0)
            wrapMode: Text.Wrap
            text: banner.controller ? banner.controller.waitingSummary : ""
            Accessible.name: text
        }
        PlainButton {
            id: send
            objectName: "panel-send-now"
            anchors.verticalCenter: parent.verticalCenter
            visible: banner.controller !== null && banner.controller.hasOwner
            enabled: banner.controller !== null && !banner.controller.isSendingEvents
            text: banner.controller ? banner.controller.sendNowText : ""
            Accessible.name: text
            onClicked: banner.controller.sendEvents()
        }
    }
}
