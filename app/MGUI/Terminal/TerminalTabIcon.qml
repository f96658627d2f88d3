import QtQuick
import MossyGecko.UI

// A terminal's activity mark for tabs and headers: the plain or filled terminal symbol, the
// pulsing keyboard while an agent types, the working state icon while a command runs.
Item {
    id: icon
    // TerminalTabIcon kinds: 0 plain, 1 exited, 2 typing, 3 running.
    property int kind: 0
    property string symbol: "terminal"
    property string label: ""
    property color color: palette.text
    property real size: 14
    readonly property bool dark: icon.palette.window.hslLightness < 0.5
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: label

    Symbol {
        id: mark
        objectName: "terminal-tab-symbol"
        anchors.fill: parent
        visible: icon.kind !== 3
        name: icon.symbol
        color: icon.kind === 2 ? icon.palette.highlight : icon.color
        SequentialAnimation on opacity {
            running: icon.kind === 2 && mark.visible
            loops: Animation.Infinite
            alwaysRunToEnd: true
            NumberAnimation { to: 0.35; duration: 600 }
            NumberAnimation { to: 1; duration: 600 }
        }
    }
    // The sidebar's working mark, moving as it does there (still when motion is reduced).
    Loader {
        anchors.centerIn: parent
        active: icon.kind === 3
        sourceComponent: StateIconView {
            objectName: "terminal-tab-state"
            symbol: Symbols.stateSymbol("doing")
            color: Symbols.stateColor("doing", icon.dark, icon.palette.placeholderText)
            animated: true
            reduceMotion: TranscriptUi.reduceMotion
            size: icon.size
        }
    }
}
