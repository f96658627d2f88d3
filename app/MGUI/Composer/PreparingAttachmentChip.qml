import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An item still being written to a file: its kind, "Preparing…" and a spinner.
Rectangle {
    id: chip
    property string kind
    property string symbol
    implicitWidth: content.implicitWidth + 12
    implicitHeight: 36
    radius: 11
    color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.25)
    Accessible.name: kind
    Row {
        id: content
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Item {
            width: 28
            height: 28
            Symbol { anchors.centerIn: parent; name: chip.symbol; size: 16; color: chip.palette.placeholderText }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            PlainLabel { title: chip.kind; font.pixelSize: 11 }
            PlainLabel { title: ComposerText.preparing; font.pixelSize: 10; color: chip.palette.placeholderText }
        }
        Spinner { width: 16; height: 16; running: true; anchors.verticalCenter: parent.verticalCenter }
    }
}
