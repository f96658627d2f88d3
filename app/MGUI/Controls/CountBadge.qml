import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A red capsule with a count.
Rectangle {
    id: badge
    property int count
    property string help
    implicitWidth: Math.max(18, countLabel.implicitWidth + 10)
    implicitHeight: 18
    radius: height / 2
    color: "#e5484d"
    Accessible.name: badge.count + " " + badge.help
    PlainLabel {
        id: countLabel
        anchors.centerIn: parent
        title: badge.count
        color: "white"
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && badge.help !== ""
    ToolTip.text: badge.help
}
