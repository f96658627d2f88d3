import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// One chat's composer in a window of its own, for looking at it: the chat named by --chat, or
// the local host's latest chat.
ApplicationWindow {
    id: window
    objectName: "composer-window"
    required property AppModel appModel
    property string chatId: ""
    title: "Composer"
    width: 1000
    height: 520
    visible: true

    ChatPick {
        id: pick
        appModel: window.appModel
        chatId: window.chatId
    }

    ComposerView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        host: pick.host
        sessionId: pick.sessionId
        drafts: window.appModel.drafts
    }
}
