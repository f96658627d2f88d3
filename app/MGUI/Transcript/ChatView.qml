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
    // The window's composers: every view of this chat shows and writes one draft.
    property ComposerDrafts drafts: null
    property TranscriptReveal reveal: null
    readonly property ChatViewModel model: viewModel

    // A reply picked in the transcript goes to this chat's composer.
    Connections {
        target: transcript.model
        function onReplyRequested(quote) { composer.controller.reply(quote) }
    }

    ChatViewModel {
        id: viewModel
        host: chat.host
        sessionId: chat.sessionId
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            objectName: "chat-transcript-slot"
            Layout.fillWidth: true
            Layout.fillHeight: true
            property string sessionId: chat.sessionId
            TranscriptView {
                id: transcript
                anchors.fill: parent
                host: chat.host
                sessionId: chat.sessionId
                reveal: chat.reveal
            }
        }
        Item {
            objectName: "chat-composer-slot"
            Layout.fillWidth: true
            Layout.preferredHeight: composer.implicitHeight
            property string sessionId: chat.sessionId
            ComposerView {
                id: composer
                anchors.fill: parent
                host: chat.host
                sessionId: chat.sessionId
                drafts: chat.drafts
            }
        }
    }
}
