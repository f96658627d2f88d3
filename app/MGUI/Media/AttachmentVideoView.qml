import QtQuick
import QtQuick.Controls
import QtMultimedia
import MossyGecko.UI

// A video of the chat in the transcript: its first frame as a poster and, while it is on screen,
// the video itself playing muted in a loop over it (paused a screen away, released further off,
// nothing by itself with reduced motion until a click). A click opens the media viewer, where it
// plays with sound and controls. Without a frame to show it is a "Video" button.
Item {
    id: view
    objectName: video.hasFile ? "attachment-video" : "attachment-video-loading"
    property HostModel host: null
    property var transcript: null
    property string attachmentId: ""
    property string sourceId: ""
    // How near the screen its row is: the file downloads only once it is near.
    property int reach: 2
    // The scrolling area around the view, whose visible part decides what plays; the nearest
    // Flickable around it unless given.
    property Item scrollArea: null
    readonly property bool hasPoster: video.hasPoster
    // The record's size stands before any byte of the file is read: the row has its final
    // height while the file downloads.
    readonly property bool sized: video.fittedSize.width > 0 && video.fittedSize.height > 0
    readonly property bool placeholder: !video.hasFile && video.videoSize.width > 0
    // Whole pixels: a fractional height left the frame's black showing in a line under the picture.
    implicitWidth: hasPoster || placeholder ? Math.round(video.fittedSize.width) : video.hasFile ? button.implicitWidth : 48
    implicitHeight: hasPoster || placeholder ? Math.round(video.fittedSize.height) : video.hasFile ? button.implicitHeight : 48
    width: implicitWidth
    height: implicitHeight
    Accessible.name: TranscriptUi.text("video")
    Accessible.role: Accessible.Button

    InlineVideo {
        id: video
        host: view.host
        attachmentId: view.attachmentId
        reduceMotion: TranscriptUi.reduceMotion
        viewerOpen: viewer.active
        reach: view.reach
    }
    function openViewer() {
        if (!view.transcript) return;
        view.transcript.mediaOpened(view.sourceId);
        viewer.open(view.transcript.openViewer(view.attachmentId, true));
    }
    function place() {
        if (!view.scrollArea || !view.visible) return;
        const r = view.scrollArea.mapToItem(view, 0, 0, view.scrollArea.width, view.scrollArea.height);
        video.placed(Qt.rect(0, 0, view.width, view.height), r);
    }
    Connections {
        target: view.scrollArea
        ignoreUnknownSignals: true
        function onContentYChanged() { view.place() }
        function onHeightChanged() { view.place() }
    }
    onYChanged: place()
    Component.onCompleted: {
        if (!view.scrollArea) {
            for (let p = view.parent; p; p = p.parent) {
                if (p instanceof Flickable) {
                    view.scrollArea = p;
                    break;
                }
            }
        }
        view.place();
    }

    Rectangle {
        objectName: "attachment-video-placeholder"
        anchors.fill: parent
        visible: view.placeholder
        radius: 10
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
    }
    Spinner {
        anchors.centerIn: parent
        running: video.isLoading
        visible: running
    }
    MediaLoadFailedView {
        anchors.centerIn: parent
        visible: video.failed
        source: video
    }
    // A video no frame could be taken from.
    Button {
        id: button
        visible: video.hasFile && !view.hasPoster
        text: TranscriptUi.text("video")
        Accessible.name: text
        contentItem: Row {
            spacing: 6
            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "film"; size: 14; color: button.palette.buttonText }
            PlainLabel { anchors.verticalCenter: parent.verticalCenter; title: button.text }
        }
        onClicked: view.openViewer()
    }
    Rectangle {
        id: frame
        visible: view.hasPoster
        anchors.fill: parent
        radius: 10
        clip: true
        color: "black"
        // The frame has the video's own shape: cropping fills it to the edge, where fitting
        // left the rounding of a pixel uncovered.
        Image {
            objectName: "inline-video-poster"
            anchors.fill: parent
            source: video.poster
            fillMode: Image.PreserveAspectCrop
        }
        Loader {
            id: player
            anchors.fill: parent
            active: video.wanted !== "unloaded"
            sourceComponent: Item {
                objectName: "inline-video-player"
                readonly property bool hasPlayed: output.played
                MediaPlayer {
                    id: media
                    source: video.file
                    loops: MediaPlayer.Infinite
                    videoOutput: output
                    // No audio output: inline videos are muted.
                    readonly property bool wantsPlay: video.wanted === "playing"
                    onWantsPlayChanged: wantsPlay ? play() : pause()
                    onPositionChanged: if (playbackState === MediaPlayer.PlayingState) output.played = true
                    Component.onCompleted: wantsPlay ? play() : pause()
                }
                VideoOutput {
                    id: output
                    property bool played: false
                    anchors.fill: parent
                    fillMode: VideoOutput.PreserveAspectCrop
                    // The poster shows until real frames are there.
                    opacity: played ? 1 : 0
                    Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
                }
                PlainLabel {
                    objectName: "inline-video-state"
                    title: output.played ? "played" : "waiting"
                    font.pixelSize: 1
                    color: "transparent"
                }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            visible: !video.playsInPlace
            width: 44
            height: 44
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.5)
            Symbol { anchors.centerIn: parent; name: "play.fill"; size: 22; color: "white" }
        }
        TapHandler {
            onTapped: if (video.click()) view.openViewer()
        }
        // The clip is square: the frame's corners are cut round over the picture.
        CornerCovers {
            anchors.fill: parent
            radius: frame.radius
            color: frame.width > 0 && frame.visible ? TranscriptUi.backgroundOf(frame, view.palette.base) : view.palette.base
        }
    }
    MediaViewerLoader { id: viewer; host: view.host }
}
