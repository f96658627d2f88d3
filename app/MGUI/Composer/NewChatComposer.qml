import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A workspace's screen before its first chat: the title, a card with the first prompt, the agent
// menu and Send, and under it the account picker and a button that opens a terminal instead.
// Sending creates the chat, sends the prompt and reports the new chat through `opened`.
Item {
    id: view
    objectName: "new-chat-composer"
    property HostModel host: null
    property string workspaceId: ""
    readonly property alias model: chatModel
    signal opened(string sessionId)
    signal newTerminal()

    implicitWidth: 900
    implicitHeight: 600

    NewChatComposerModel {
        id: chatModel
        host: view.host
        workspaceId: view.workspaceId
        onStarted: id => view.opened(id)
    }

    AttachmentDrop {
        anchors.fill: parent
        composer: chatModel.composer
    }

    Column {
        id: column
        width: Math.min(640, view.width - 48)
        anchors.centerIn: parent
        spacing: 12

        PlainLabel {
            objectName: "new-chat-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            title: chatModel.title
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        SlashCommandList {
            suggestions: chatModel.suggestions
            width: parent.width
        }

        Rectangle {
            id: card
            objectName: "new-chat-card"
            width: parent.width
            implicitHeight: cardColumn.implicitHeight + 32
            height: implicitHeight
            radius: 20
            color: view.palette.base
            border.color: view.palette.mid
            border.width: 1
            Column {
                id: cardColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                ComposerChips { width: parent.width; chips: chatModel.chips }
                ComposerTextField {
                    id: field
                    width: parent.width
                    composer: chatModel.composer
                    suggestions: chatModel.suggestions
                    prompt: chatModel.placeholder
                    identifier: "new-chat-field"
                    onSubmit: chatModel.send()
                }
                Row {
                    id: controls
                    width: parent.width
                    height: 24
                    spacing: 12
                    AttachButton {
                        objectName: "new-chat-attach"
                        anchors.verticalCenter: parent.verticalCenter
                        composer: chatModel.composer
                        symbol: ComposerText.newChatAttachSymbol
                    }
                    AbstractButton {
                        id: agentMenu
                        objectName: "new-chat-agent-picker"
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: contentItem.implicitWidth
                        implicitHeight: 24
                        Accessible.name: chatModel.agentName
                        contentItem: ComposerPickerLabel { title: chatModel.agentName }
                        background: null
                        onClicked: agents.open()
                        PlainMenu {
                            id: agents
                            y: -implicitHeight
                            Repeater {
                                model: chatModel.agents
                                delegate: PlainMenuItem {
                                    required property var modelData
                                    objectName: "new-chat-agent-" + modelData.id
                                    text: modelData.name
                                    onTriggered: chatModel.agentId = modelData.id
                                }
                            }
                        }
                    }
                    PlainLabel {
                        objectName: "new-chat-error"
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property string shown: chatModel.actionError !== "" ? chatModel.actionError
                                                       : (chatModel.composer && chatModel.composer.hasError ? chatModel.composer.error : "")
                        visible: shown !== ""
                        title: shown
                        color: "red"
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, controls.width - 260)
                        TapHandler {
                            onTapped: {
                                chatModel.actionError = "";
                                if (chatModel.composer) chatModel.composer.clearError();
                            }
                        }
                    }
                    Item { width: Math.max(0, controls.width - x - sendButton.width); height: 1 }
                    ComposerActionButton {
                        id: sendButton
                        objectName: "new-chat-send"
                        anchors.verticalCenter: parent.verticalCenter
                        title: ComposerText.send
                        symbol: ComposerText.sendSymbol
                        enabled: chatModel.canSend
                        onClicked: chatModel.send()
                    }
                }
            }
        }

        Row {
            spacing: 12
            anchors.horizontalCenter: parent.horizontalCenter
            PlainComboBox {
                objectName: "new-chat-account-picker"
                visible: chatModel.offersAccounts
                Accessible.name: ComposerText.account
                model: chatModel.accountChoices
                textRole: "title"
                valueRole: "tag"
                currentIndex: chatModel.accountIndex
                onActivated: index => chatModel.accountTag = chatModel.accountChoices[index].tag
            }
            PlainButton {
                objectName: "empty-new-terminal"
                text: ComposerText.newTerminal
                icon.name: ComposerText.newTerminalSymbol
                onClicked: view.newTerminal()
            }
        }
    }

    // Only when it shows: a screen made with a chat's tab open shows that chat, whose composer
    // takes the keys.
    // Once made: a field given the keys before its composer's text and cursor would report its
    // empty cursor to it.
    property bool made: false
    readonly property bool shownInWindow: made && visible && Window.window !== null
    onShownInWindowChanged: if (shownInWindow) KeysHome.offer(field.editor)
    Component.onCompleted: made = true
}
