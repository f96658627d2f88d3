import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A friend mentioned in a prompt: who and how many projects they share, each listed on hover.
Rectangle {
    id: chip
    objectName: "friend-mention-chip"
    property string summary
    property string help
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.summary
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.alpha(palette.text, 0.08)
    Row {
        id: row
        x: 8
        y: 4
        spacing: 4
        Symbol { name: "person.2"; size: 12; color: chip.palette.text; anchors.verticalCenter: parent.verticalCenter }
        PlainLabel { title: chip.summary; font.pixelSize: 11; textFormat: Text.PlainText }
    }
    HoverHandler { id: hover }
    PlainToolTip { text: chip.help; visible: hover.hovered && chip.help !== "" }
}
