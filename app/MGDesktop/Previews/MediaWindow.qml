import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// A chat whose prompt attached a video and a log file and whose reply shares a picture; with a
// `page` of "image" or "video" the media viewer is open over it on that item.
ApplicationWindow {
    id: window
    objectName: "media-window"
    required property AppModel appModel
    property string page: ""
    title: "Media"
    width: 1000
    height: 800
    visible: true

    MediaSample { id: sample }
    TranscriptView {
        id: transcript
        objectName: "transcript-view"
        anchors.fill: parent
        host: sample.host
        sessionId: sample.sessionId
    }
    MediaViewerLoader { id: viewer; objectName: "sample-media-viewer"; host: sample.host }
    onPageChanged: if (page === "image" || page === "video") viewer.open(sample.openViewer(page === "video" ? 1 : 0))
}
