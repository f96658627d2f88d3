import QtQuick
import MossyGecko.UI

// One state mark: the symbol in its colour, popping in when it changes (a fade when motion is
// reduced) and, for the working, monitoring and needs-input marks, moving gently.
Item {
    id: root
    property string symbol: ""
    property color color: palette.text
    property bool animated: false
    property bool reduceMotion: false
    property real size: 16
    readonly property string motion: Symbols.stateMotion(root.symbol)
    readonly property bool moves: root.animated && !root.reduceMotion
    implicitWidth: size
    implicitHeight: size
    onSymbolChanged: root.reduceMotion ? fade.restart() : pop.restart()

    Symbol {
        id: glyph
        anchors.centerIn: parent
        name: root.symbol
        size: root.size
        color: root.color
        visible: root.symbol !== ""
        // Working taps (a counter-clockwise wiggle, a short pause), needs input waves (a wiggle,
        // a long pause), monitoring traces (its layers light up in turn, as a breathing tint).
        SequentialAnimation on rotation {
            objectName: "state-icon-wiggle"
            running: root.moves && root.motion !== "trace"
            loops: Animation.Infinite
            NumberAnimation { to: root.motion === "wave" ? 12 : -12; duration: 160 }
            NumberAnimation { to: root.motion === "wave" ? -8 : 8; duration: 160 }
            NumberAnimation { to: 0; duration: 160 }
            PauseAnimation { duration: root.motion === "tap" ? 200 : root.motion === "wave" ? 1500 : 900 }
        }
        SequentialAnimation on opacity {
            objectName: "state-icon-trace"
            running: root.moves && root.motion === "trace"
            loops: Animation.Infinite
            NumberAnimation { to: 0.35; duration: 500 }
            NumberAnimation { to: 1; duration: 500 }
        }
    }
    NumberAnimation { id: pop; target: glyph; property: "scale"; from: 0.3; to: 1; duration: 280; easing.type: Easing.OutBack }
    NumberAnimation { id: fade; target: glyph; property: "opacity"; from: 0; to: 1; duration: 200 }
}
