import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Above a panel whose answers wait for delivery: how many and to whom, and "Send now" while an
// owner chat can take them.
Rectangle {
    id: banner
    property int count: 0
    property string ownerTitle: ""
    property bool sending: false
    signal sendNow()
    readonly property color tint: "orange"
    objectName: "panel-waiting-banner"
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Symbol { name: "clock"; size: 14; color: banner.tint }
        Label {
            objectName: "panel-waiting-summary"
            text: PanelWaitingTexts.summary(banner.count, banner.ownerTitle)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "panel-send-now"
            visible: banner.ownerTitle !== ""
            text: PanelWaitingTexts.sendNow
            Accessible.name: text
            highlighted: true
            enabled: !banner.sending
            onClicked: banner.sendNow()
        }
    }
}
