import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A workspace's pull or merge request: the branch symbol tinted by the request's state and,
// when asked, its reference ("#42"); the label explains it (on hover when `instantLabel`, else
// as a tooltip); a click asks to open the request when it can be opened.
Item {
    id: badge
    objectName: "pullRequestBadge"
    property string reference: ""
    property string label: ""
    property color tint: palette.placeholderText
    property bool showsReference: true
    property bool instantLabel: false
    property bool canOpen: false
    signal open()
    implicitWidth: glyph.implicitWidth + 8
    implicitHeight: Math.max(glyph.implicitHeight, 22)
    Accessible.role: canOpen ? Accessible.Button : Accessible.StaticText
    Accessible.name: label

    RowLayout {
        id: glyph
        anchors.centerIn: parent
        spacing: 2
        Symbol { name: "arrow.triangle.branch"; size: 12; color: badge.tint }
        PlainLabel {
            objectName: "pullRequestBadge-reference"
            visible: badge.showsReference
            title: badge.reference
            color: badge.tint
            font.pixelSize: 11
        }
    }
    HoverHandler { id: hover }
    PlainToolTip { text: badge.label; visible: !badge.instantLabel && hover.hovered && badge.label !== ""; delay: 600 }
    HoverLabel { text: badge.label; active: badge.instantLabel }
    TapHandler {
        enabled: badge.canOpen
        onTapped: badge.open()
    }
}
