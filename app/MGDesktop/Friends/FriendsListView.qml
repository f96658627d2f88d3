import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The friends list: the own handle, requests to answer, friends, requests sent and the
// account's deletion; the handle form while no connected host holds an account.
ColumnLayout {
    id: page
    required property FriendsScreen screen
    required property AppModel appModel
    spacing: 0

    FriendsPageHeader { title: page.screen.texts.title }

    Loader {
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: page.screen.hasAccount ? list : createForm
    }

    Component {
        id: createForm
        ScrollView {
            contentWidth: availableWidth
            CreateHandleForm {
                width: Math.min(parent.width - 48, 560)
                x: (parent.width - width) / 2
                form: FriendSheetForm { appModel: page.appModel; embedded: true }
            }
        }
    }

    Component {
        id: list
        ScrollView {
            objectName: "friends-list"
            contentWidth: availableWidth
            ColumnLayout {
                width: Math.min(parent.width - 48, 720)
                x: (parent.width - width) / 2
                spacing: 2

                // Own handle.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    PlainLabel { title: page.screen.texts.yourHandle; Layout.fillWidth: true }
                    PlainLabel {
                        objectName: "friends-own-handle"
                        title: page.screen.ownHandle
                        color: page.palette.placeholderText
                    }
                }

                FriendsSectionHeader {
                    visible: page.screen.requests.count > 0
                    text: page.screen.texts.requests
                }
                Repeater {
                    model: page.screen.requests
                    delegate: RowLayout {
                        id: request
                        required property int index
                        required property string text
                        required property string declineName
                        required property string acceptName
                        Layout.fillWidth: true
                        spacing: 8
                        Symbol { name: "person.crop.circle.badge.questionmark"; size: 16; color: page.palette.text }
                        PlainLabel { title: request.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        PlainButton {
                            objectName: request.declineName
                            text: page.screen.texts.decline
                            Accessible.name: text
                            onClicked: page.screen.declineRequest(request.index)
                        }
                        PlainButton {
                            objectName: request.acceptName
                            text: page.screen.texts.accept
                            Accessible.name: text
                            highlighted: true
                            onClicked: page.screen.acceptRequest(request.index)
                        }
                    }
                }

                FriendsSectionHeader { text: page.screen.texts.friends }
                Repeater {
                    model: page.screen.friendList
                    delegate: ItemDelegate {
                        id: row
                        required property string handle
                        required property string title
                        required property string presence
                        required property int pending
                        required property string name
                        objectName: row.name
                        Accessible.name: row.title
                        Layout.fillWidth: true
                        onClicked: page.screen.openFriend(row.handle)
                        contentItem: RowLayout {
                            spacing: 8
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                // A column grows no wider than its children let it.
                                PlainLabel { title: row.title; font.weight: Font.DemiBold; Layout.fillWidth: true }
                                PlainLabel {
                                    objectName: "friend-presence-" + row.handle
                                    Layout.fillWidth: true
                                    title: row.presence
                                    font.pixelSize: 11
                                    color: page.palette.placeholderText
                                }
                            }
                            CountBadge {
                                objectName: "friends-badge"
                                visible: row.pending > 0
                                count: row.pending
                                help: page.screen.texts.badgeHelp
                            }
                            Symbol { name: "chevron.right"; size: 12; color: page.palette.placeholderText }
                        }
                    }
                }
                SymbolButton {
                    objectName: "add-friend-button"
                    text: page.screen.texts.addFriend
                    symbol: "person.badge.plus"
                    flat: true
                    onClicked: page.screen.addFriend()
                }
                PlainLabel {
                    objectName: "friends-footer"
                    visible: text !== ""
                    text: page.screen.friendsFooter
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: page.palette.placeholderText
                    Layout.fillWidth: true
                }

                FriendsSectionHeader {
                    visible: page.screen.sent.count > 0
                    text: page.screen.texts.sent
                }
                Repeater {
                    model: page.screen.sent
                    delegate: RowLayout {
                        id: sent
                        required property int index
                        required property string title
                        required property string symbol
                        required property string withdrawName
                        Layout.fillWidth: true
                        spacing: 8
                        Symbol { name: sent.symbol; size: 15; color: page.palette.text }
                        PlainLabel { title: sent.title; elide: Text.ElideRight; Layout.fillWidth: true }
                        PlainButton {
                            objectName: sent.withdrawName
                            text: page.screen.texts.withdraw
                            Accessible.name: text
                            onClicked: page.screen.withdraw(sent.index)
                        }
                    }
                }

                SymbolButton {
                    objectName: "delete-account-button"
                    Layout.topMargin: 18
                    text: page.screen.texts.deleteAccount
                    symbol: "trash"
                    symbolColor: "#d92d20"
                    flat: true
                    onClicked: page.screen.askDeletion()
                }
                PlainLabel {
                    text: page.screen.texts.deleteFooter
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: page.palette.placeholderText
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                }
            }
        }
    }
}
