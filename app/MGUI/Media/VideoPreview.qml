import QtQuick
import QtQuick.Controls
import QtMultimedia
import MossyGecko.UI

// A video in the viewer, with sound and the viewer's own controls. It plays only while its page
// is the current one: paging away pauses it where it was, paging back goes on from there.
Item {
    id: preview
    objectName: "video-preview"
    property url file
    property bool isCurrent: true
    // Once the player has shown a time after 0 s; it stays so.
    property bool hasPlayed: false
    // Untyped: the player's 64-bit times are unknown to the 6.4 linter.
    readonly property var media: player
    Accessible.role: Accessible.Animation
    Accessible.name: TranscriptUi.text("video")
    onIsCurrentChanged: isCurrent ? player.play() : player.pause()
    Component.onDestruction: player.stop()

    MediaPlayer {
        id: player
        source: preview.file
        videoOutput: output
        audioOutput: AudioOutput { id: audio }
        onPositionChanged: if (preview.media.position > 0) preview.hasPlayed = true
        Component.onCompleted: if (preview.isCurrent) play()
    }
    // The same dark page as a picture's, so the chat behind the viewer does not show through.
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.85
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    // A file the platform's player cannot play says so instead of showing an empty page.
    Column {
        objectName: "video-preview-failed"
        anchors.centerIn: parent
        visible: player.error !== MediaPlayer.NoError
        spacing: 6
        Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "exclamationmark.triangle"; size: 22; color: "#c0ffffff" }
        PlainLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            title: TranscriptUi.text("videoCannotPlay")
            color: "#c0ffffff"
        }
    }
    // For interface tests: whether playback has started, as an invisible text.
    Text {
        objectName: "video-preview-state"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        text: preview.hasPlayed ? "played" : "waiting"
        font.pixelSize: 1
        color: "transparent"
        Accessible.name: text
    }
    VideoControls {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 20
        width: Math.min(560, parent.width - 40)
        player: player
        audio: audio
        isCurrent: preview.isCurrent
    }
}
