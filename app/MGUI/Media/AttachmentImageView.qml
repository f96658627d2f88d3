import QtQuick
import QtQuick.Controls
import QtQuick.Window
import MossyGecko.UI

// An image of the chat at its fitted size: the size from the file's first bytes, then the
// picture decoded off the GUI thread at exactly the pixels it is drawn at, through the shared
// thumbnail cache (a picture decoded before for the same size shows at once). A spinner while it
// loads, a retry after a failure, and a click opens the media viewer on the chat's images and
// videos, where the full picture shows.
Item {
    id: view
    objectName: picture.status === Image.Ready ? "attachment-image" : "attachment-image-loading"
    property HostModel host: null
    property var transcript: null
    property string attachmentId: ""
    property string sourceId: ""
    property real maxWidth: 360
    property real maxHeight: 280
    // How near the screen its row is: far off nothing loads, a few screens away only the size
    // from the file's first bytes, near the screen the picture.
    property int reach: 2
    // The picture's size in points, from its file's header; empty where the header told nothing.
    readonly property size natural: source.imageSize.width > 0 ? source.imageSize : Qt.size(0, 0)
    readonly property bool sized: natural.width > 0 && natural.height > 0
    // Shrunk into the box, never enlarged, each side at least 48 points.
    readonly property size drawn: sized ? thumbnail.fitted(natural, Qt.size(maxWidth, maxHeight)) : Qt.size(0, 0)
    // Before its size is known it stands as tall as its box: rows counted too tall at first come
    // near the screen later, never sooner, so none fetches before it is near.
    implicitWidth: sized ? drawn.width : Math.min(maxWidth, 360)
    implicitHeight: sized ? drawn.height : maxHeight
    width: implicitWidth
    height: implicitHeight
    Accessible.name: TranscriptUi.text("image")
    // The longer drawn side in pixels: the thumbnail is decoded at that size.
    readonly property int pixels: thumbnail.pixelsFor(Qt.size(width, height), Screen.devicePixelRatio)
    // A fetch that failed, or bytes that are no picture at all (no header and nothing decodes);
    // a header that reads over bytes that do not decode leaves the area clear.
    readonly property bool failed: source.failed || thumbnail.failed || (thumbnail.undecodable && !sized)
    readonly property string failedText: source.failedText
    readonly property string failedSymbol: source.failedSymbol
    function retry() {
        if (source.failed || !sized) source.retry();
        thumbnail.retry();
    }

    MediaSource {
        id: source
        host: view.host
        attachmentId: view.attachmentId
        readsHeader: true
        fetchesFile: false
        reach: view.reach
    }
    ThumbnailPreload {
        id: thumbnail
        objectName: "attachment-image-thumbnail"
        host: view.host
        attachmentId: view.reach >= 2 && source.sizeSettled ? view.attachmentId : ""
        checksType: false
        maxPixelSize: view.pixels
        // The picture's corners cut to the frame's 10-point radius, in its pixels.
        cornerRadius: Math.round(10 * Screen.devicePixelRatio)
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        visible: picture.status !== Image.Ready
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
    }
    Spinner {
        anchors.centerIn: parent
        running: !view.failed && picture.status !== Image.Ready && (thumbnail.isLoading || source.isLoading)
        visible: running
    }
    MediaLoadFailedView {
        anchors.centerIn: parent
        visible: view.failed
        source: view
    }
    Image {
        id: picture
        objectName: "attachment-image-picture"
        anchors.fill: parent
        // Read from the cache on the GUI thread, where it lives: no decoding here.
        source: thumbnail.thumbnail
        asynchronous: false
        cache: false
        // A very thin picture widened to 48 points keeps its proportions, at the leading edge.
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        // Small pictures keep their pixels crisp.
        smooth: !view.sized || view.natural.width >= 64
        mipmap: false
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
    }
    TapHandler {
        enabled: picture.status === Image.Ready && view.transcript !== null
        onTapped: {
            view.transcript.mediaOpened(view.sourceId);
            viewer.open(view.transcript.openViewer(view.attachmentId, false));
        }
    }
    MediaViewerLoader { id: viewer; host: view.host }
}
