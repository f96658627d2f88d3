import QtQuick
import QtQuick.Controls

// A callout label shown at once while the pointer is over its parent, 4 points above it and
// centred on it; it takes no clicks. Put it inside the control it explains. `shown` may be set
// by the caller (a badge that starts with its label shown); leaving hides it. With `active`
// false hovering never shows it.
Item {
    id: help
    objectName: "hover-label"
    property string text: ""
    property bool shown: false
    property bool active: true
    readonly property bool wanted: shown && text !== ""
    // The bubble, made the first time it shows: a row of badges holds labels that mostly never
    // show, and a popup with its bubble costs more to make than the rest of such a row.
    property Popup popup: null
    anchors.fill: parent

    function makeBubble() {
        if (wanted && !popup) popup = bubbleComponent.createObject(help);
    }
    onWantedChanged: makeBubble()
    Component.onCompleted: makeBubble()

    HoverHandler {
        id: hover
        onHoveredChanged: help.shown = hover.hovered && help.active
    }

    Component {
        id: bubbleComponent
        Popup {
            objectName: "hover-label-popup"
            // Disabled so that the pointer and clicks reach the views under the bubble.
            enabled: false
            visible: help.wanted
            closePolicy: Popup.NoAutoClose
            padding: 0
            x: (help.width - width) / 2
            y: -height - 4
            background: null
            contentItem: StatusBadgeLabel { text: help.text; palette: help.palette }
            enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.InOutQuad } }
            exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InOutQuad } }
        }
    }
}
