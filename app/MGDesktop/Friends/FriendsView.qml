import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The friends section: the list, and over it the page the navigation shows (a friend, a chat
// a friend started here, a chat on a friend's host). Rules and texts are FriendsScreen's.
Item {
    id: view
    objectName: "friends-view"
    required property AppModel appModel
    readonly property alias screen: friendsScreen

    FriendsScreen {
        id: friendsScreen
        appModel: view.appModel
    }

    Loader {
        objectName: "friends-page-" + friendsScreen.page
        anchors.fill: parent
        sourceComponent: friendsScreen.page === "friend" ? friendPage
                       : friendsScreen.page === "ownerChat" ? ownerChatPage
                       : friendsScreen.page === "senderChat" ? senderChatPage
                       : friendsScreen.page === "missing" ? missingPage
                       : listPage
    }

    Component {
        id: listPage
        FriendsListView { screen: friendsScreen; appModel: view.appModel }
    }

    Component {
        id: friendPage
        FriendDetailView { screen: friendsScreen; appModel: view.appModel; handle: friendsScreen.pageHandle }
    }

    Component {
        id: ownerChatPage
        FriendOwnerChatView {
            screen: friendsScreen
            appModel: view.appModel
            hostId: friendsScreen.pageHostId
            sessionId: friendsScreen.pageSessionId
        }
    }

    Component {
        id: senderChatPage
        FriendSenderChatView {
            screen: friendsScreen
            appModel: view.appModel
            hostId: friendsScreen.pageHostId
            sessionId: friendsScreen.pageSessionId
        }
    }

    Component {
        id: missingPage
        ColumnLayout {
            spacing: 0
            FriendsPageHeader {
                showsBack: friendsScreen.canGoBack
                backTitle: friendsScreen.texts.back
                onBack: friendsScreen.back()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ColumnLayout {
                    objectName: "friend-chat-not-found"
                    anchors.centerIn: parent
                    spacing: 10
                    Symbol {
                        Layout.alignment: Qt.AlignHCenter
                        name: friendsScreen.texts.chatNotFoundSymbol
                        size: 32
                        color: view.palette.placeholderText
                    }
                    PlainLabel {
                        Layout.alignment: Qt.AlignHCenter
                        title: friendsScreen.texts.chatNotFound
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
