import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A chat a friend started on one of the user's hosts: the banner with the friend and the level,
// the transcript, and the friend's prompts that wait for approval. The owner writes nothing here.
ColumnLayout {
    id: page
    objectName: "friend-owner-chat"
    required property FriendsScreen screen
    required property AppModel appModel
    required property string hostId
    required property string sessionId
    readonly property alias chat: chat
    spacing: 0

    FriendChatPage {
        id: chat
        appModel: page.appModel
        kind: "owner"
        hostId: page.hostId
        sessionId: page.sessionId
    }

    ChatController {
        id: controller
        host: chat.host
        sessionId: page.sessionId
        drafts: page.appModel.drafts
    }

    FriendsPageHeader {
        title: chat.title
        showsBack: page.screen.canGoBack
        backTitle: page.screen.texts.back
        onBack: page.screen.back()
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        implicitHeight: banner.implicitHeight + 16
        radius: height / 2
        color: page.palette.alternateBase
        border.color: page.palette.mid
        RowLayout {
            id: banner
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 8
            spacing: 8
            Symbol { name: chat.texts.bannerSymbol; size: 14; color: page.palette.text }
            PlainLabel {
                objectName: "friend-chat-banner"
                title: chat.banner
                Layout.fillWidth: true
            }
            SymbolButton {
                objectName: "stop-button"
                visible: controller.isTurnActive
                text: chat.texts.stop
                symbol: chat.texts.stopSymbol
                onClicked: controller.stop()
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        ChatView {
            anchors.fill: parent
            transcriptName: "friend-chat-transcript"
            writable: false
            // The page marks the chat read, once each time it turns unread.
            marksRead: false
            host: chat.host
            sessionId: page.sessionId
            reveal: page.appModel.reveal
            routes: ChatRoutes {
                appModel: page.appModel
                host: chat.host
                sessionId: page.sessionId
            }
        }
    }

    ColumnLayout {
        objectName: "friend-approvals"
        visible: chat.approvals.count > 0
        Layout.fillWidth: true
        Layout.maximumWidth: 860
        Layout.alignment: Qt.AlignHCenter
        Layout.margins: 12
        spacing: 8
        Repeater {
            model: chat.approvals
            delegate: FriendApprovalCard {
                required property int index
                required asks
                required text
                Layout.fillWidth: true
                symbol: chat.texts.asksSymbol
                approveTitle: chat.texts.approve
                declineTitle: chat.texts.decline
                onApprove: chat.approve(index)
                onDecline: chat.decline(index)
            }
        }
    }
}
