import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A picker's current choice: a small capsule with the title and a down chevron.
Rectangle {
    id: label
    property string title
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: height / 2
    color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.25)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            title: label.title
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: ComposerText.chevronSymbol
            size: 9
            color: label.palette.placeholderText
        }
    }
}
