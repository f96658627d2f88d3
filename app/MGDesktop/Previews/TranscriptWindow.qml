import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// A window with one chat's transcript: the chat named with --chat, else the first chat of the
// selected (or the local host's first) workspace.
ApplicationWindow {
    id: window
    objectName: "transcript-window"
    required property AppModel appModel
    property string chatId: ""
    // For the screenshot: the chat's journal is shown.
    readonly property bool shotReady: shown.sessionId === "" || (transcript.model !== null && !transcript.model.isLoading)
    title: shown.title
    width: 1000
    height: 800
    visible: true
    TranscriptChat {
        id: shown
        appModel: window.appModel
        chatId: window.chatId
    }
    TranscriptView {
        id: transcript
        objectName: "transcript-view"
        anchors.fill: parent
        host: shown.host
        sessionId: shown.sessionId
    }
}
