import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import MossyGecko.UI

// The viewer's bar over a video: play and pause (also Space), the current time, the position
// slider once the length is known, the length, mute and the volume. Play at the end starts again
// from the beginning.
Rectangle {
    id: controls
    objectName: "video-controls"
    // A MediaPlayer; untyped, as its 64-bit times are unknown to the 6.4 linter.
    required property var player
    required property AudioOutput audio
    // Only the current page takes Space.
    property bool isCurrent: true
    property bool isScrubbing: false
    property real scrubbedTime: 0
    // Seconds; the length is 0 until known. Waiting for data counts as playing.
    readonly property real duration: Math.max(0, player.duration / 1000)
    readonly property real time: isScrubbing ? scrubbedTime : player.position / 1000
    readonly property bool isPlaying: player.playbackState === MediaPlayer.PlayingState
    // The volume chosen last, shown again on unmute.
    property real volume: audio.volume
    implicitWidth: Math.min(560, row.implicitWidth + 32)
    implicitHeight: row.implicitHeight + 20
    radius: height / 2
    color: "#b0202020"
    border.color: "#30ffffff"
    Accessible.role: Accessible.ToolBar
    Accessible.name: TranscriptUi.text("video")

    function togglePlay() {
        if (controls.isPlaying) {
            controls.player.pause();
            return;
        }
        if (controls.duration > 0 && controls.player.position >= controls.player.duration)
            controls.player.position = 0;
        controls.player.play();
    }
    function setVolume(value) {
        controls.audio.volume = value;
        controls.audio.muted = false;
        controls.volume = value;
    }

    Shortcut {
        sequence: "Space"
        enabled: controls.isCurrent && controls.visible
        onActivated: controls.togglePlay()
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12
        ToolButton {
            objectName: "video-controls-play"
            Accessible.name: controls.isPlaying ? TranscriptUi.text("pause") : TranscriptUi.text("play")
            contentItem: Symbol { name: controls.isPlaying ? "pause.fill" : "play.fill"; size: 15; color: "white" }
            onClicked: controls.togglePlay()
        }
        PlainLabel {
            objectName: "video-controls-time"
            text: TranscriptUi.clock(controls.time)
            textFormat: Text.PlainText
            color: "white"
            font.family: "monospace"
            font.pixelSize: 12
        }
        Slider {
            objectName: "video-controls-scrubber"
            visible: controls.duration > 0
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            from: 0
            to: Math.max(0.001, controls.duration)
            value: controls.time
            Accessible.name: TranscriptUi.text("position")
            onPressedChanged: {
                controls.scrubbedTime = value;
                controls.isScrubbing = pressed;
            }
            onMoved: {
                controls.scrubbedTime = value;
                controls.player.position = Math.round(value * 1000);
            }
        }
        Item {
            visible: controls.duration <= 0
            Layout.fillWidth: true
        }
        PlainLabel {
            objectName: "video-controls-duration"
            text: TranscriptUi.clock(controls.duration)
            textFormat: Text.PlainText
            color: "white"
            font.family: "monospace"
            font.pixelSize: 12
        }
        ToolButton {
            objectName: "video-controls-mute"
            Accessible.name: controls.audio.muted ? TranscriptUi.text("unmute") : TranscriptUi.text("mute")
            contentItem: Symbol {
                name: controls.audio.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
                size: 15
                color: "white"
            }
            onClicked: controls.audio.muted = !controls.audio.muted
        }
        Slider {
            objectName: "video-controls-volume"
            Layout.preferredWidth: 72
            from: 0
            to: 1
            value: controls.audio.muted ? 0 : controls.volume
            Accessible.name: TranscriptUi.text("volume")
            onMoved: controls.setVolume(value)
        }
    }
}
