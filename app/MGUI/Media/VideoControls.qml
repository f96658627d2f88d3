import QtQuick
import QtQuick.Controls
import QtMultimedia
import MossyGecko.UI

// Play or pause, the position (drag to seek) and the elapsed and whole time of a video.
Row {
    id: controls
    objectName: "video-controls"
    // A MediaPlayer; untyped, as its 64-bit times are unknown to the 6.4 linter.
    required property var player
    height: 40
    spacing: 8
    RoundButton {
        id: play
        objectName: "video-play"
        anchors.verticalCenter: parent.verticalCenter
        readonly property bool playing: controls.player.playbackState === MediaPlayer.PlayingState
        Accessible.name: playing ? TranscriptUi.text("pause") : TranscriptUi.text("play")
        contentItem: Symbol { name: play.playing ? "pause.fill" : "play.fill"; size: 14; color: "white" }
        onClicked: playing ? controls.player.pause() : controls.player.play()
    }
    Slider {
        objectName: "video-position"
        anchors.verticalCenter: parent.verticalCenter
        width: controls.width - 160
        from: 0
        to: Math.max(1, controls.player.duration)
        value: controls.player.position
        Accessible.name: TranscriptUi.text("position")
        onMoved: controls.player.position = value
    }
    PlainLabel {
        objectName: "video-time"
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        font.pixelSize: 11
        title: TranscriptUi.duration(controls.player.position / 1000) + " / " + TranscriptUi.duration(controls.player.duration / 1000)
    }
}
