import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A centred title with a line below it, for panels with nothing to show.
Item {
    id: empty
    property string title: ""
    property string message: ""
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 360)
        spacing: 6
        Label {
            text: empty.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            visible: empty.message !== ""
            text: empty.message
            opacity: 0.65
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
