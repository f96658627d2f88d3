import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Above a chat outside a workspace's panes: the chat, the terminals it drives and the agent
// panels of the chat and its workspace as capsule chips. `selected` (a tab's text form) belongs
// to the screen. Terminals and panels have context menus; a failed action leaves its text in
// `error` and is told through `actionFailed`.
Flickable {
    id: bar
    required property HostModel host
    required property string sessionId
    property string selected: ""
    readonly property string error: tabs.error
    property alias model: tabs
    signal actionFailed(string message)
    contentWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 12
    clip: true

    ChatTabBarModel {
        id: tabs
        host: bar.host
        sessionId: bar.sessionId
        selected: bar.selected
        onSelectedChanged: bar.selected = tabs.selected
        onActionFailed: message => bar.actionFailed(message)
    }

    Row {
        id: row
        x: 16
        y: 6
        spacing: 6
        Repeater {
            model: tabs.chips
            delegate: Item {
                id: cell
                required property int kind
                required property string tab
                required property string title
                required property string identifier
                required property string stateLabel
                required property string symbol
                required property var stateIcons
                required property int terminalIcon
                required property int terminalId
                implicitWidth: cell.kind === 2 ? 9 : chip.implicitWidth
                implicitHeight: 28
                Rectangle {
                    visible: cell.kind === 2
                    anchors.centerIn: parent
                    width: 1
                    height: 16
                    color: cell.palette.mid
                }
                Button {
                    id: chip
                    visible: cell.kind !== 2
                    objectName: cell.identifier
                    checkable: false
                    height: 28
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.name: cell.title
                    Accessible.description: cell.stateLabel
                    Accessible.role: Accessible.PageTab
                    Accessible.selected: bar.selected === cell.tab
                    background: Rectangle {
                        radius: height / 2
                        color: bar.selected === cell.tab ? Qt.rgba(chip.palette.highlight.r, chip.palette.highlight.g,
                                                                   chip.palette.highlight.b, 0.35)
                                                         : chip.hovered ? chip.palette.midlight : chip.palette.button
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        Symbol {
                            visible: cell.kind === 3 || (cell.kind === 0 && cell.symbol !== "")
                            name: cell.kind === 3 ? Symbols.panelSymbol(cell.symbol) : cell.symbol
                            size: 14
                            color: chip.palette.buttonText
                        }
                        // A busy chat's states, cycling.
                        StateIconStack {
                            objectName: cell.identifier + "-states"
                            visible: cell.kind === 0 && cell.stateIcons.length > 0
                            states: cell.kind === 0 ? cell.stateIcons : []
                            label: cell.stateLabel
                            glyphSize: 14
                        }
                        TerminalTabIcon {
                            visible: cell.kind === 1
                            kind: cell.terminalIcon
                            symbol: cell.symbol
                            color: chip.palette.buttonText
                        }
                        // A title past the chip's width is cut, on one line.
                        PlainLabel {
                            objectName: cell.identifier + "-title"
                            title: cell.title
                            Layout.maximumWidth: 180
                        }
                    }
                    onClicked: tabs.select(cell.tab)
                    ContextMenuArea {
                        entries: () => tabs.chipMenu(cell.tab)
                        onChosen: entry => tabs.chipMenuAction(cell.tab, entry.id)
                    }
                }
            }
        }
    }
}
