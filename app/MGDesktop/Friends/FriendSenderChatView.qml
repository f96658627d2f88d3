import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A chat the user runs on a friend's host: the transcript, a line while the friend has to
// approve, and a composer that sends text only. Removing forgets the chat on this side.
ColumnLayout {
    id: page
    objectName: "friend-sender-chat"
    required property FriendsScreen screen
    required property AppModel appModel
    required property string hostId
    required property string sessionId
    readonly property alias chat: chat
    spacing: 0

    FriendChatPage {
        id: chat
        appModel: page.appModel
        kind: "sender"
        hostId: page.hostId
        sessionId: page.sessionId
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        FriendsPageHeader {
            title: chat.title
            showsBack: page.screen.canGoBack
            backTitle: page.screen.texts.back
            onBack: page.screen.back()
        }
        SymbolButton {
            objectName: "remove-friend-chat"
            Layout.rightMargin: 16
            text: chat.texts.removeChat
            symbol: chat.texts.removeSymbol
            ToolTip.text: chat.removeHelp
            ToolTip.visible: hovered
            onClicked: chat.removeChat()
        }
    }

    // While the friend has to approve the chat, above it.
    RowLayout {
        visible: chat.waitingText !== ""
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 4
        spacing: 6
        Symbol { name: chat.texts.waitingSymbol; size: 13; color: page.palette.placeholderText }
        PlainLabel {
            objectName: "friend-waiting-approval"
            title: chat.waitingText
            color: page.palette.placeholderText
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        ChatView {
            id: chatView
            anchors.fill: parent
            transcriptName: "friend-chat-transcript"
            composerName: "friend-composer"
            host: chat.host
            sessionId: page.sessionId
            drafts: page.appModel.drafts
            reveal: page.appModel.reveal
            routes: ChatRoutes {
                appModel: page.appModel
                host: chat.host
                sessionId: page.sessionId
            }
        }
    }
}
