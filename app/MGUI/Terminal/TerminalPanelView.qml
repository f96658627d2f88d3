import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One host terminal in a dark panel: the agent's header when a chat drives it, then the live
// screen. A link in the output is offered in a bar first and opens only on "Open".
Rectangle {
    id: panel
    objectName: "terminal-panel"
    required property HostModel host
    required property int terminalId
    property alias screen: screen
    color: ChatLook.terminalBackground

    TerminalPanelModel {
        id: chrome
        host: panel.host
        terminalId: panel.terminalId
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        AgentTerminalHeader {
            visible: chrome.hasHeader
            model: chrome
            Layout.fillWidth: true
        }
        TerminalView {
            id: screen
            objectName: "terminal-screen"
            host: panel.host
            terminalId: panel.terminalId
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            Accessible.role: Accessible.EditableText
            Accessible.name: "Terminal"
            Accessible.description: screen.screenText
            onBell: flash.restart()
            Rectangle {
                id: bellFlash
                anchors.fill: parent
                color: "transparent"
                border.color: ChatLook.terminalForeground
                border.width: 1
                opacity: 0
                NumberAnimation { id: flash; target: bellFlash; property: "opacity"; from: 0.8; to: 0; duration: 250 }
            }
        }
        Rectangle {
            objectName: "terminal-input-refused"
            visible: screen.inputRefusal !== ""
            color: ChatLook.terminalHeaderBackground
            Layout.fillWidth: true
            implicitHeight: refusedRow.implicitHeight + 12
            RowLayout {
                id: refusedRow
                anchors.fill: parent
                anchors.margins: 6
                spacing: 8
                PlainText {
                    objectName: "terminal-input-refused-text"
                    title: screen.inputRefusal
                    color: ChatLook.terminalForeground
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                PlainButton {
                    objectName: "terminal-input-refused-dismiss"
                    text: "OK"
                    Accessible.name: "OK"
                    onClicked: screen.dismissInputRefusal()
                }
            }
        }
        Rectangle {
            objectName: "terminal-link-bar"
            visible: screen.pendingLink !== ""
            color: ChatLook.terminalHeaderBackground
            Layout.fillWidth: true
            implicitHeight: linkRow.implicitHeight + 12
            RowLayout {
                id: linkRow
                anchors.fill: parent
                anchors.margins: 6
                spacing: 8
                PlainText {
                    title: screen.pendingLink
                    color: ChatLook.terminalForeground
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                PlainButton {
                    objectName: "terminal-link-open"
                    text: "Open"
                    Accessible.name: "Open"
                    onClicked: screen.openPendingLink()
                }
                PlainButton {
                    objectName: "terminal-link-dismiss"
                    text: "Cancel"
                    Accessible.name: "Cancel"
                    onClicked: screen.dismissPendingLink()
                }
            }
        }
    }
}
