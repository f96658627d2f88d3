import QtQuick
import MossyGecko.UI

// A terminal's activity mark for tabs and headers: the plain or filled terminal symbol, the
// pulsing keyboard while an agent types, the working mark while a command runs.
Item {
    id: icon
    // TerminalTabIcon kinds: 0 plain, 1 exited, 2 typing, 3 running.
    property int kind: 0
    property string symbol: "terminal"
    property string label: ""
    property color color: palette.text
    property real size: 14
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: label

    Symbol {
        id: mark
        anchors.fill: parent
        name: icon.kind === 3 ? ChatLook.markSymbol("doing") : icon.symbol
        color: icon.kind === 3 ? ChatLook.markColor("doing") : icon.kind === 2 ? icon.palette.highlight : icon.color
        SequentialAnimation on opacity {
            running: icon.kind === 2 || icon.kind === 3
            loops: Animation.Infinite
            alwaysRunToEnd: true
            NumberAnimation { to: 0.35; duration: 600 }
            NumberAnimation { to: 1; duration: 600 }
        }
    }
}
