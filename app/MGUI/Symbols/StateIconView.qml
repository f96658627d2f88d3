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
        SequentialAnimation on rotation {
            running: root.animated && !root.reduceMotion
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: -12; duration: 160 }
            NumberAnimation { from: -12; to: 8; duration: 160 }
            NumberAnimation { from: 8; to: 0; duration: 160 }
            PauseAnimation { duration: 900 }
        }
    }
    NumberAnimation { id: pop; target: glyph; property: "scale"; from: 0.3; to: 1; duration: 280; easing.type: Easing.OutBack }
    NumberAnimation { id: fade; target: glyph; property: "opacity"; from: 0; to: 1; duration: 200 }
}
