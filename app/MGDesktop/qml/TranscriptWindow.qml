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
        objectName: "transcript-view"
        anchors.fill: parent
        host: shown.host
        sessionId: shown.sessionId
    }
}
