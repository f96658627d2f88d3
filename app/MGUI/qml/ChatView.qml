import QtQuick
import QtQuick.Layouts
import MossyGecko.UI

// One open chat: its transcript above its composer. Showing it loads the chat's journal and
// commands and marks it read.
Item {
    id: chat
    objectName: "chat-view"
    required property HostModel host
    required property string sessionId
    readonly property ChatViewModel model: viewModel

    ChatViewModel {
        id: viewModel
        host: chat.host
        sessionId: chat.sessionId
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // The transcript and the composer are dropped in here.
        Item {
            objectName: "chat-transcript-slot"
            Layout.fillWidth: true
            Layout.fillHeight: true
            property string sessionId: chat.sessionId
        }
        Item {
            objectName: "chat-composer-slot"
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            property string sessionId: chat.sessionId
        }
    }
}
