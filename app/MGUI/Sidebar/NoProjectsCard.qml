import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The first-run card on the waves: it invites the user to add a first project.
Item {
    id: root
    property string title
    property string message
    property string action
    signal addProject()
    objectName: "no-projects"
    FlowingWaves {
        anchors.fill: parent
        dark: root.palette.window.hslLightness < 0.5
        animates: !TranscriptUi.reduceMotion
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 32)
        height: column.implicitHeight + 48
        radius: 24
        color: Qt.rgba(root.palette.window.r, root.palette.window.g, root.palette.window.b, 0.6)
        ColumnLayout {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            Symbol { name: "folder.badge.plus"; size: 34; color: root.palette.placeholderText; Layout.alignment: Qt.AlignHCenter }
            PlainLabel {
                objectName: "empty-title"
                title: root.title
                font.pixelSize: 20
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignHCenter
            }
            PlainLabel {
                objectName: "empty-message"
                text: root.message
                opacity: 0.7
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            PlainButton {
                objectName: "empty-add-project"
                text: root.action
                Accessible.name: text
                highlighted: true
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.addProject()
            }
        }
    }
}
