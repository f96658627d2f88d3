import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A video of the chat in the transcript: a tile with the play mark, downloaded once; a click
// opens it in the media viewer, where it plays with its controls.
Rectangle {
    id: view
    objectName: source.isLoading ? "attachment-video-loading" : "attachment-video"
    property HostModel host: null
    property var transcript: null
    property string attachmentId: ""
    property string sourceId: ""
    implicitWidth: 360
    implicitHeight: 200
    width: implicitWidth
    height: implicitHeight
    radius: 10
    color: "#202020"
    Accessible.name: TranscriptUi.text("video")
    MediaSource {
        id: source
        host: view.host
        attachmentId: view.attachmentId
    }
    BusyIndicator { anchors.centerIn: parent; running: source.isLoading; visible: running }
    MediaLoadFailedView { anchors.centerIn: parent; visible: source.failed; source: source }
    Symbol {
        anchors.centerIn: parent
        visible: !source.isLoading && !source.failed
        name: "play.fill"
        size: 36
        color: "white"
    }
    TapHandler {
        enabled: !source.isLoading && !source.failed && view.transcript !== null
        onTapped: {
            view.transcript.mediaOpened(view.sourceId);
            viewer.open(view.transcript.openViewer(view.attachmentId, true));
        }
    }
    MediaViewerLoader { id: viewer; host: view.host }
}
