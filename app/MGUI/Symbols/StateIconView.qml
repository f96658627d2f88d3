import QtQuick
import MossyGecko.UI

// One state mark: the symbol in its colour and, for the working, monitoring and needs-input
// marks, moving gently. A new mark replaces the glyph: the old one shrinks and fades out while
// the new one pops in (a cross-fade when motion is reduced).
Item {
    id: root
    property string symbol: ""
    property color color: palette.text
    property bool animated: false
    property bool reduceMotion: false
    property real size: 16
    readonly property string motion: Symbols.stateMotion(root.symbol)
    // Out of sight a mark stands still: a running motion makes the window draw frame after frame.
    readonly property bool moves: root.animated && !root.reduceMotion && root.visible
    // The glyph of the current mark; one that is leaving is no longer it.
    property Glyph glyph: null
    property bool ready: false
    implicitWidth: size
    implicitHeight: size

    // One mark's glyph. Its motions move values of their own that the glyph reads only while
    // they run, so a motion that stops (or a glyph that stops moving) is back at rest at once,
    // whatever point of its loop it had reached.
    component Glyph: Item {
        id: g
        property string name: ""
        property color tint: "black"
        property real glyphSize: 16
        property bool moves: false
        property bool fades: false
        // 0 is gone, 1 at rest; the pop may overshoot 1 a little.
        property real progress: 1
        readonly property string motion: Symbols.stateMotion(g.name)
        readonly property bool wiggles: g.moves && (g.motion === "tap" || g.motion === "wave")
        readonly property bool traces: g.moves && g.motion === "trace"
        property real tilt: 0
        property real glow: 1
        anchors.centerIn: parent
        width: glyphSize
        height: glyphSize
        scale: g.fades ? 1 : Math.max(0.01, g.progress)
        opacity: Math.min(1, Math.max(0, g.progress))

        function enter() {
            g.progress = 0;
            swapIn.restart();
        }
        // Keeps its own look while it goes, then is gone.
        function leave() {
            g.tint = g.tint;
            g.glyphSize = g.glyphSize;
            g.fades = g.fades;
            swapIn.stop();
            swapOut.restart();
        }

        Symbol {
            anchors.centerIn: parent
            name: g.name
            size: g.glyphSize
            color: g.tint
            rotation: g.wiggles ? g.tilt : 0
            opacity: g.traces ? g.glow : 1
        }
        // Working taps (a counter-clockwise wiggle, a short pause), needs input waves (a wiggle,
        // a long pause), monitoring traces (its layers light up in turn, as a breathing tint).
        SequentialAnimation {
            objectName: "state-icon-wiggle"
            running: g.wiggles
            loops: Animation.Infinite
            NumberAnimation { target: g; property: "tilt"; to: g.motion === "wave" ? 12 : -12; duration: 160 }
            NumberAnimation { target: g; property: "tilt"; to: g.motion === "wave" ? -8 : 8; duration: 160 }
            NumberAnimation { target: g; property: "tilt"; to: 0; duration: 160 }
            PauseAnimation { duration: g.motion === "wave" ? 1500 : 200 }
        }
        SequentialAnimation {
            objectName: "state-icon-trace"
            running: g.traces
            loops: Animation.Infinite
            NumberAnimation { target: g; property: "glow"; to: 0.35; duration: 500 }
            NumberAnimation { target: g; property: "glow"; to: 1; duration: 500 }
        }
        NumberAnimation {
            id: swapIn
            target: g
            property: "progress"
            to: 1
            duration: g.fades ? 200 : 280
            easing.type: g.fades ? Easing.InOutQuad : Easing.OutBack
            easing.overshoot: 1.2
        }
        SequentialAnimation {
            id: swapOut
            NumberAnimation {
                target: g
                property: "progress"
                to: 0
                duration: g.fades ? 200 : 280
                easing.type: g.fades ? Easing.InOutQuad : Easing.OutCubic
            }
            ScriptAction { script: g.destroy() }
        }
    }
    Component {
        id: glyphMaker
        Glyph {}
    }

    function swap(first) {
        const old = root.glyph;
        root.glyph = null;
        if (old) old.leave();
        if (root.symbol === "") return;
        const made = glyphMaker.createObject(root, {
            name: root.symbol,
            tint: Qt.binding(() => root.color),
            glyphSize: Qt.binding(() => root.size),
            moves: Qt.binding(() => root.moves),
            fades: Qt.binding(() => root.reduceMotion)
        });
        made.objectName = "state-icon-glyph";
        root.glyph = made;
        if (!first) made.enter();
    }
    onSymbolChanged: if (root.ready) swap(false)
    Component.onCompleted: {
        root.ready = true;
        swap(true);
    }
}
