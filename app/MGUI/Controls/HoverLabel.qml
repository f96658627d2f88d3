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
    // show, and a bubble costs more to make than the rest of such a row.
    property Item bubble: null
    anchors.fill: parent

    function makeBubble() {
        if (!wanted) return;
        const overlay = help.Overlay.overlay;
        if (!overlay) return;
        // A child of the label, so it goes with it, drawn in the window's overlay above every
        // view. It is no popup and holds no handler: a press on it, shown or fading, reaches
        // whatever lies under it.
        if (!bubble) bubble = bubbleComponent.createObject(help, { parent: overlay });
        place();
    }
    // Placed when it shows: centred above the label's parent, kept inside the window sideways.
    function place() {
        if (!bubble || !bubble.parent) return;
        const at = help.mapToItem(bubble.parent, (help.width - bubble.width) / 2, -bubble.height - 4);
        bubble.x = Math.round(Math.max(0, Math.min(at.x, bubble.parent.width - bubble.width)));
        bubble.y = Math.round(at.y);
    }
    onWantedChanged: makeBubble()
    Component.onCompleted: makeBubble()
    Window.onWindowChanged: makeBubble()

    HoverHandler {
        id: hover
        onHoveredChanged: help.shown = hover.hovered && help.active
    }

    Component {
        id: bubbleComponent
        StatusBadgeLabel {
            objectName: "hover-label-bubble"
            text: help.text
            // Above the popups and dialogs of the window, whose overlay it shares. Its colours
            // are the window's, never the disabled ones of a control it explains.
            z: 1000
            opacity: help.wanted ? 1 : 0
            visible: opacity > 0
            onWidthChanged: help.place()
            onHeightChanged: help.place()
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
    }
}
