import QtQuick
import QtQuick.Controls
import QtMultimedia
import MossyGecko.UI

// A video in the viewer with its controls: play and pause, the position slider, the time.
Item {
    id: preview
    objectName: "video-preview"
    property url file
    MediaPlayer {
        id: player
        source: preview.file
        videoOutput: output
        audioOutput: AudioOutput {}
        Component.onCompleted: if (!TranscriptUi.reduceMotion) play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        anchors.bottomMargin: 44
        fillMode: VideoOutput.PreserveAspectFit
    }
    VideoControls {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        player: player
    }
}
