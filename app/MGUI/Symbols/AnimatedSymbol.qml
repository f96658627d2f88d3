import QtQuick
import MossyGecko.UI

// A symbol that moves to show something is going on: "wiggle" (with a pause of `delay` seconds
// between runs), "wiggleCounterClockwise", "variableColor" (its layers light up in turn, shown
// as a breathing tint) or "pulse". A new colour retints without restarting the motion; standing
// still when motion is reduced.
Item {
    id: root
    property string name
    property color color: palette.text
    property string loop: "wiggle"
    property real delay: 1.5
    property real size: 14
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
    readonly property bool moves: !TranscriptUi.reduceMotion
    readonly property bool wiggles: root.moves && (root.loop === "wiggle" || root.loop === "wiggleCounterClockwise")
    readonly property bool lightsUp: root.moves && root.loop === "variableColor"
    readonly property bool pulses: root.moves && root.loop === "pulse"
    // The motions move values of their own, read only while they run: a motion that stops
    // leaves the symbol at rest, not where its loop had reached.
    property real tilt: 0
    property real glow: 1
    property real swell: 1

    Symbol {
        id: glyph
        anchors.centerIn: parent
        name: root.name
        size: root.size
        color: root.color
        rotation: root.wiggles ? root.tilt : 0
        opacity: root.lightsUp ? root.glow : 1
        scale: root.pulses ? root.swell : 1
    }
    SequentialAnimation on tilt {
        running: root.wiggles
        loops: Animation.Infinite
        NumberAnimation { to: root.loop === "wiggle" ? 12 : -12; duration: 120 }
        NumberAnimation { to: root.loop === "wiggle" ? -8 : 8; duration: 120 }
        NumberAnimation { to: 0; duration: 120 }
        PauseAnimation { duration: root.delay * 1000 }
    }
    SequentialAnimation on glow {
        running: root.lightsUp
        loops: Animation.Infinite
        NumberAnimation { to: 0.35; duration: 500 }
        NumberAnimation { to: 1; duration: 500 }
    }
    SequentialAnimation on swell {
        running: root.pulses
        loops: Animation.Infinite
        NumberAnimation { to: 1.15; duration: 450; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1; duration: 450; easing.type: Easing.InOutQuad }
    }
}
