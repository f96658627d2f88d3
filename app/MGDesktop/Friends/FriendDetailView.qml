import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One friend: presence and the ask button, the chats both ways, what the friend may use on each
// host that holds the account, and the friend's removal. Rules and texts are FriendDetail's.
ColumnLayout {
    id: page
    objectName: "friend-detail"
    required property FriendsScreen screen
    required property AppModel appModel
    required property string handle
    readonly property alias detail: friendDetail
    spacing: 0

    FriendDetail {
        id: friendDetail
        appModel: page.appModel
        handle: page.handle
    }

    FriendsPageHeader {
        title: friendDetail.title
        showsBack: true
        backTitle: page.screen.texts.back
        onBack: page.screen.back()
    }

    ScrollView {
        id: scroller
        objectName: "friend-detail-scroll"
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        // The column keeps to the page's width whatever its texts hold: each of them elides or
        // wraps inside it, so the pickers below stay in reach at any name length.
        ColumnLayout {
            id: column
            objectName: "friend-detail-column"
            width: Math.max(0, Math.min(scroller.availableWidth - 48, 720))
            x: (scroller.availableWidth - width) / 2
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: column.width
                PlainLabel { objectName: "friend-detail-name"; title: friendDetail.title; Layout.fillWidth: true }
                PlainLabel {
                    objectName: "friend-presence"
                    title: friendDetail.presence
                    color: page.palette.placeholderText
                    Layout.maximumWidth: column.width / 2
                }
            }
            SymbolButton {
                objectName: "ask-friend-button"
                maxWidth: column.width
                Layout.maximumWidth: column.width
                text: friendDetail.askTitle
                symbol: friendDetail.texts.askSymbol
                enabled: friendDetail.canAsk
                onClicked: friendDetail.ask()
            }

            FriendsSectionHeader { text: friendDetail.texts.ownerHeader }
            PlainLabel {
                visible: friendDetail.ownerChats.count === 0
                title: friendDetail.texts.noneYet
                color: page.palette.placeholderText
            }
            Repeater {
                model: friendDetail.ownerChats
                delegate: FriendChatRow {
                    required property int index
                    badgeHelp: friendDetail.texts.badgeHelp
                    onClicked: friendDetail.openOwnerChat(index)
                }
            }

            FriendsSectionHeader { text: friendDetail.texts.senderHeader }
            PlainLabel {
                visible: friendDetail.senderChats.count === 0
                title: friendDetail.texts.noneYet
                color: page.palette.placeholderText
            }
            Repeater {
                model: friendDetail.senderChats
                delegate: FriendChatRow {
                    required property int index
                    badgeHelp: friendDetail.texts.badgeHelp
                    onClicked: friendDetail.openSenderChat(index)
                }
            }

            Repeater {
                model: friendDetail.access
                delegate: Loader {
                    id: accessRow
                    required property int index
                    required property string kind
                    required property string title
                    required property string level
                    required property bool isOn
                    required property string name
                    Layout.fillWidth: true
                    sourceComponent: kind === "header" ? header : kind === "project" ? project
                                   : kind === "toggle" ? toggle : footer
                    Component {
                        id: header
                        FriendsSectionHeader { text: accessRow.title }
                    }
                    Component {
                        id: project
                        RowLayout {
                            PlainLabel { title: accessRow.title; elide: Text.ElideRight; Layout.fillWidth: true }
                            PlainComboBox {
                                Layout.minimumWidth: implicitWidth
                                objectName: accessRow.name
                                Accessible.name: accessRow.title
                                model: friendDetail.levelOptions
                                textRole: "title"
                                valueRole: "value"
                                // Reading count makes the binding run again once the options are in.
                                currentIndex: count > 0 ? indexOfValue(accessRow.level) : -1
                                onActivated: {
                                    friendDetail.setLevel(accessRow.index, currentValue)
                                    currentIndex = Qt.binding(() => count > 0 ? indexOfValue(accessRow.level) : -1)
                                }
                            }
                        }
                    }
                    Component {
                        id: toggle
                        PlainSwitch {
                            objectName: accessRow.name
                            text: accessRow.title
                            Accessible.name: accessRow.title
                            checked: accessRow.isOn
                            // The switch shows what the access holds, the change asked for included.
                            onToggled: {
                                const want = checked
                                checked = Qt.binding(() => accessRow.isOn)
                                friendDetail.setApproves(accessRow.index, want)
                            }
                        }
                    }
                    Component {
                        id: footer
                        PlainLabel {
                            text: accessRow.title
                            wrapMode: Text.Wrap
                            width: accessRow.width
                            font.pixelSize: 11
                            color: page.palette.placeholderText
                        }
                    }
                }
            }

            PlainButton {
                objectName: "remove-friend-button"
                Layout.topMargin: 18
                Layout.bottomMargin: 16
                text: friendDetail.texts.removeFriend
                Accessible.name: text
                palette.buttonText: "#d92d20"
                onClicked: friendDetail.askRemoval()
            }
        }
    }

    SheetDialog {
        id: removalDialog
        objectName: "remove-friend-confirmation"
        title: friendDetail.removalTitle
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        visible: friendDetail.confirmsRemoval
        PlainLabel { text: friendDetail.texts.removalMessage; wrapMode: Text.Wrap }
        onClosed: friendDetail.cancelRemoval()
        footer: DialogButtonBox {
            PlainButton {
                objectName: "confirm-remove-friend"
                text: friendDetail.texts.removeFriend
                Accessible.name: text
                onClicked: friendDetail.confirmRemoval()
            }
            PlainButton {
                text: friendDetail.texts.cancel
                Accessible.name: text
                onClicked: removalDialog.reject()
            }
        }
    }
}
