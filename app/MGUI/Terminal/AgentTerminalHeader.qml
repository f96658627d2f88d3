import QtQuick
import QtQuick.Layouts
import MossyGecko.UI

// Above a terminal an agent's chat drives: the activity mark, the command the agent put in and
// who opened the terminal and what it does now.
Rectangle {
    id: header
    objectName: "agent-terminal-header"
    required property TerminalPanelModel model
    color: ChatLook.terminalHeaderBackground
    implicitHeight: row.implicitHeight + 12
    Accessible.role: Accessible.StaticText
    Accessible.name: (header.model.hasAgentCommand ? header.model.agentCommand + ", " : "") + header.model.statusLine

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 8
        TerminalTabIcon {
            kind: header.model.iconKind
            symbol: header.model.iconSymbol
            label: header.model.iconLabel
            color: ChatLook.terminalForeground
        }
        PlainText {
            objectName: "agent-terminal-command"
            visible: header.model.hasAgentCommand
            title: header.model.agentCommand
            color: ChatLook.terminalForeground
            font.family: "monospace"
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
        Item { Layout.fillWidth: !header.model.hasAgentCommand; Layout.minimumWidth: 8 }
        PlainText {
            objectName: "agent-terminal-status"
            text: header.model.statusLine
            color: ChatLook.terminalSecondary
            font.pixelSize: 11
            maximumLineCount: 1
        }
    }
}
