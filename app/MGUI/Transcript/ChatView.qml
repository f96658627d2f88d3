import QtQuick
import QtQuick.Layouts
import MossyGecko.UI

// One open chat: its transcript above its composer, on every screen that shows a chat. Showing
// it loads the chat's journal and commands and marks it read. Every request of the transcript and
// the composer goes to `routes` (the screen's `ChatRoutes`), a reply picked in the transcript to
// this chat's composer, and a file dropped anywhere on the chat into that composer.
Item {
    id: chat
    objectName: "chat-view"
    required property HostModel host
    required property string sessionId
    // openChat(id), openTerminal(id), openTarget(kind, id): where the requests lead on this screen.
    // Untyped: the screens' routes live in the desktop module, which this one cannot import.
    required property var routes
    // The window's composers: every view of this chat shows and writes one draft.
    property ComposerDrafts drafts: null
    property TranscriptReveal reveal: null
    property real maxContentWidth: 860
    // The owner of a friend's chat only reads it: no composer, nothing to reply into.
    property bool writable: true
    // Off where the screen marks the chat read itself.
    property bool marksRead: true
    // The screen's identifiers of the transcript and the composer.
    property string transcriptName: "chat-transcript-view"
    property string composerName: "composer-view"
    readonly property ChatViewModel model: viewModel
    readonly property alias transcript: transcriptView
    readonly property alias composer: composerView

    Connections {
        target: transcriptView.model
        function onReplyRequested(quote) { if (chat.writable) composerView.controller.reply(quote) }
        function onForked(sessionId) { chat.routes.openChat(sessionId) }
        function onOpenTerminalRequested(terminalId) { chat.routes.openTerminal(terminalId) }
        function onOpenTargetRequested(kind, id) { chat.routes.openTarget(kind, id) }
    }
    Connections {
        target: composerView
        function onOpenSession(sessionId) { chat.routes.openChat(sessionId) }
        function onOpenTerminal(terminalId) { chat.routes.openTerminal(terminalId) }
    }

    ChatViewModel {
        id: viewModel
        host: chat.host
        sessionId: chat.sessionId
        marksRead: chat.marksRead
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
                id: transcriptView
                objectName: chat.transcriptName
                anchors.fill: parent
                host: chat.host
                sessionId: chat.sessionId
                reveal: chat.reveal
                maxContentWidth: chat.maxContentWidth
                canReply: chat.writable
                keysReturnTo: chat.writable ? composerView.keysTarget : null
            }
            AttachmentDrop {
                objectName: "chat-attachment-drop"
                anchors.fill: parent
                enabled: chat.writable && composerView.attachments
                composer: composerView.composer
            }
        }
        Item {
            objectName: "chat-composer-slot"
            visible: chat.writable
            Layout.fillWidth: true
            Layout.preferredHeight: chat.writable ? composerView.implicitHeight : 0
            property string sessionId: chat.sessionId
            ComposerView {
                id: composerView
                objectName: chat.composerName
                anchors.fill: parent
                host: chat.host
                sessionId: chat.sessionId
                drafts: chat.drafts
            }
        }
    }
}
