import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The "Chats" section: free terminals, free chats and archived free chats of every host on the
// left, the selected one on the right. Rules and texts are FreeChatsSection's.
Item {
    id: view
    objectName: "free-chats-view"
    required property AppModel appModel
    readonly property alias section: section

    FreeChatsSection {
        id: section
        appModel: view.appModel
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "free-chats"
            Accessible.name: section.title
            Layout.preferredWidth: 360
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    PlainLabel {
                        title: section.title
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "new-free-chat-button"
                        enabled: section.canStartChat
                        Accessible.name: section.newChatTitle
                        ToolTip.text: section.newChatHelp
                        ToolTip.visible: hovered
                        onClicked: section.newFreeChat()
                        contentItem: Symbol { name: "plus"; size: 16; color: view.palette.buttonText }
                    }
                }

                ListView {
                    id: list
                    objectName: "free-chat-list"
                    // Clicked, a row shows its chat: the keys go on to its composer.
                    readonly property bool givesKeysHome: true
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: section.rows
                    leftMargin: 12
                    rightMargin: 12
                    bottomMargin: 12
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: Item {
                        id: entry
                        required property int index
                        required property string kind
                        required property string title
                        required property string detail
                        required property bool unread
                        required property bool selected
                        required property string symbol
                        required property var stateIcons
                        required property string statesLabel
                        required property int terminalIcon
                        readonly property bool isItem: kind !== "header" && kind !== "divider"
                        width: ListView.view.width - 24
                        implicitHeight: kind === "header" ? header.implicitHeight
                                      : kind === "divider" ? 17 : row.implicitHeight
                        height: implicitHeight

                        PlainLabel {
                            id: header
                            objectName: "free-chats-header"
                            visible: entry.kind === "header"
                            title: entry.title
                            leftPadding: 8
                            topPadding: 6
                            bottomPadding: 4
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: view.palette.placeholderText
                        }
                        Rectangle {
                            visible: entry.kind === "divider"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: view.palette.mid
                        }
                        Rectangle {
                            id: row
                            visible: entry.isItem
                            objectName: !entry.isItem ? "" : entry.kind === "terminal" ? "free-terminal-row" : "free-chat-row"
                            width: parent.width
                            implicitHeight: rowContent.implicitHeight + 10
                            radius: 8
                            color: entry.selected ? Qt.alpha(view.palette.highlight, 0.25) : "transparent"
                            Accessible.role: Accessible.Button
                            Accessible.name: entry.title
                            Accessible.description: entry.unread ? section.unreadText : ""
                            RowLayout {
                                id: rowContent
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                spacing: 8
                                // A chat's state icon stack, as the sidebar draws it; a terminal's tab icon.
                                StateIconStack {
                                    objectName: "free-chat-row-states"
                                    visible: entry.kind === "chat"
                                    states: entry.kind === "chat" ? entry.stateIcons : []
                                    label: entry.statesLabel
                                    glyphSize: 16
                                }
                                TerminalTabIcon {
                                    objectName: "free-terminal-row-icon"
                                    visible: entry.kind === "terminal"
                                    kind: entry.terminalIcon
                                    symbol: entry.symbol
                                    label: entry.statesLabel
                                    color: view.palette.text
                                    size: 16
                                }
                                ColumnLayout {
                                    spacing: 1
                                    Layout.fillWidth: true
                                    PlainLabel {
                                        objectName: "free-row-title"
                                        title: entry.title
                                        elide: Text.ElideRight
                                        font.weight: entry.unread ? Font.DemiBold : Font.Normal
                                        Layout.fillWidth: true
                                    }
                                    PlainLabel {
                                        title: entry.detail
                                        elide: Text.ElideRight
                                        font.pixelSize: 11
                                        color: view.palette.placeholderText
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: entry.isItem
                                onClicked: section.open(entry.index)
                            }
                            ContextMenuArea {
                                enabled: entry.isItem
                                entries: function() { return section.menu(entry.index); }
                                onChosen: (choice) => section.choose(entry.index, choice.action)
                            }
                        }
                    }
                }

                ArchivedChatsButton {
                    visible: section.archivedCount > 0
                    chats: section.archived
                    title: section.archivedTitle
                    opensAbove: true
                    Layout.topMargin: 8
                    Layout.leftMargin: 12
                    Layout.bottomMargin: 12
                    onOpenChat: (sessionId) => section.openArchived(sessionId)
                    onRemoveChat: (sessionId) => section.removeArchived(sessionId)
                }
            }

            // Nothing on any host.
            ColumnLayout {
                objectName: "free-chats-empty"
                visible: section.isEmpty
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 10
                Symbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: section.symbol
                    size: 32
                    color: view.palette.placeholderText
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    title: section.emptyTitle
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                PlainLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: section.emptyDescription
                    color: view.palette.placeholderText
                }
                PlainButton {
                    objectName: "free-chats-empty-new"
                    Layout.alignment: Qt.AlignHCenter
                    text: section.newChatTitle
                    Accessible.name: section.newChatTitle
                    enabled: section.canStartChat
                    ToolTip.text: section.newChatHelp
                    ToolTip.visible: hovered
                    onClicked: section.newFreeChat()
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: view.palette.mid
        }

        Loader {
            objectName: "free-chat-detail"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: section.detailKind === "chat" ? chatDetail
                           : section.detailKind === "terminal" ? terminalDetail : emptyDetail
        }
    }

    Component {
        id: chatDetail
        ColumnLayout {
            objectName: "free-chat-detail-chat"
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 12
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    // The room the hint and the button leave, and some of the title stays in
                    // the narrowest window, beside the whole hint.
                    Layout.preferredWidth: 0
                    Layout.minimumWidth: 80
                    PlainLabel {
                        objectName: "free-chat-title"
                        title: section.detailTitle
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    PlainLabel {
                        objectName: "free-chat-subtitle"
                        title: section.detailSubtitle
                        font.pixelSize: 11
                        color: view.palette.placeholderText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                PlainLabel {
                    objectName: "free-chat-busy"
                    visible: !section.detailMovable
                    title: section.busyHint
                    font.pixelSize: 11
                    color: view.palette.placeholderText
                    // Always whole: in a narrow window it takes a second line, and the title
                    // gives way down to its least.
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    Layout.minimumWidth: Math.ceil(implicitWidth * 0.6) + 4
                }
                SymbolButton {
                    objectName: "move-free-chat"
                    text: section.moveTitle
                    symbol: "arrow.up.forward.square"
                    Accessible.name: section.moveTitle
                    enabled: section.detailMovable
                    ToolTip.text: section.moveHelp
                    ToolTip.visible: hovered
                    onClicked: section.moveShown()
                }
            }
            Loader {
                objectName: "free-chat-tabs"
                Layout.fillWidth: true
                active: section.detailShowsTabs
                visible: active
                sourceComponent: ChatTabBar {
                    host: section.detailHost
                    sessionId: section.detailSessionId
                    // The bar writes its own choice back; this keeps it following the section's.
                    Binding on selected { value: section.detailTab }
                    onSelectedChanged: if (selected !== section.detailTab) section.detailTab = selected
                    onActionFailed: message => view.appModel.freeChats.actionError = message
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: view.palette.mid }
            // A terminal or panel of the chat, chosen in the tab bar.
            Loader {
                objectName: "free-chat-terminal"
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: section.detailTabTerminalId >= 0
                visible: active
                sourceComponent: TerminalTabView {
                    host: section.detailHost
                    terminalId: section.detailTabTerminalId
                }
            }
            Loader {
                objectName: "free-chat-panel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: section.detailTabTerminalId < 0 && section.detailPanelId !== ""
                visible: active
                sourceComponent: Item {
                    AgentPanelView {
                        anchors.fill: parent
                        host: section.detailHost
                        panelId: section.detailPanelId
                        onOpenLink: (link) => section.openPanelLink(link)
                    }
                    // The panel's menu on a right click anywhere over it; other presses reach the panel.
                    ContextMenuArea {
                        objectName: "free-chat-panel-menu"
                        entries: () => section.panelMenu()
                        onChosen: (entry) => section.panelMenuAction(entry.id)
                    }
                }
            }
            // The chat itself, whenever no other tab stands chosen.
            ChatView {
                objectName: "free-chat-view"
                // The section marks the shown chat read, once per opening.
                marksRead: false
                transcriptName: "free-chat-transcript"
                composerName: "free-chat-composer"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: section.detailTabTerminalId < 0 && section.detailPanelId === ""
                host: section.detailHost
                sessionId: section.detailSessionId
                drafts: view.appModel.drafts
                reveal: view.appModel.reveal
                routes: ChatRoutes {
                    appModel: view.appModel
                    host: section.detailHost
                    sessionId: section.detailSessionId
                    showsTabs: true
                    onTabRequested: tab => section.detailTab = tab
                }
            }
        }
    }

    Component {
        id: terminalDetail
        ColumnLayout {
            objectName: "free-terminal-detail"
            spacing: 0
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                PlainLabel {
                    objectName: "free-terminal-title"
                    title: section.detailTitle
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PlainLabel {
                    title: section.detailSubtitle
                    font.pixelSize: 11
                    color: view.palette.placeholderText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: view.palette.mid }
            TerminalTabView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                host: section.detailHost
                terminalId: section.detailTerminalId
            }
        }
    }

    Component {
        id: emptyDetail
        Item {
            objectName: "free-chat-detail-empty"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 8
                Symbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: section.symbol
                    size: 32
                    color: view.palette.placeholderText
                }
                PlainLabel {
                    objectName: "no-chat-selected"
                    Layout.alignment: Qt.AlignHCenter
                    title: section.noChatSelected
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                PlainLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: section.noChatSelectedHint
                    color: view.palette.placeholderText
                }
            }
        }
    }
}
