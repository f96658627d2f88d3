import QtQuick
import MossyGecko.UI

// "git" beside a folder that is a repository.
Rectangle {
    id: badge
    property color tint: palette.highlight
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
    Accessible.name: label.text
    PlainText {
        id: label
        anchors.centerIn: parent
        title: "git"
        font.pixelSize: 11
        font.weight: Font.Medium
        color: badge.tint
    }
}
