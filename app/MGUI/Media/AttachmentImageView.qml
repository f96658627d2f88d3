import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An image of the chat at its fitted size, decoded at that size off the GUI thread; a spinner
// while it loads, a retry after a failure, and a click opens the media viewer on the chat's
// images and videos.
Item {
    id: view
    objectName: image.status === Image.Ready ? "attachment-image" : "attachment-image-loading"
    property HostModel host: null
    property var transcript: null
    property string attachmentId: ""
    property string sourceId: ""
    property real maxWidth: 360
    property real maxHeight: 280
    // How near the screen its row is: far off nothing loads, a few screens away only the size
    // from the file's first bytes, near the screen the file.
    property int reach: 2
    // The picture's size: from its file's header, read before the file itself, so the row has its
    // final height while the file downloads; from the decoded image only where the header told
    // nothing.
    readonly property size natural: source.imageSize.width > 0 ? source.imageSize
        : image.status === Image.Ready ? Qt.size(image.implicitWidth, image.implicitHeight) : Qt.size(0, 0)
    readonly property bool sized: natural.width > 0 && natural.height > 0
    readonly property real scale_: sized ? Math.min(1, view.maxWidth / natural.width, view.maxHeight / natural.height) : 1
    // Before its size is known it stands as tall as its box: rows counted too tall at first come
    // near the screen later, never sooner, so none fetches before it is near.
    implicitWidth: sized ? natural.width * scale_ : Math.min(maxWidth, 360)
    implicitHeight: sized ? natural.height * scale_ : maxHeight
    width: implicitWidth
    height: implicitHeight
    Accessible.name: TranscriptUi.text("image")

    MediaSource {
        id: source
        host: view.host
        attachmentId: view.attachmentId
        readsHeader: true
        reach: view.reach
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        visible: image.status !== Image.Ready
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: source.isLoading || image.status === Image.Loading
        visible: running
    }
    MediaLoadFailedView {
        anchors.centerIn: parent
        visible: source.failed || image.status === Image.Error
        source: source
    }
    Image {
        id: image
        anchors.fill: parent
        source: source.file
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: view.maxWidth * 2
        sourceSize.height: view.maxHeight * 2
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
    }
    TapHandler {
        enabled: image.status === Image.Ready && view.transcript !== null
        onTapped: {
            view.transcript.mediaOpened(view.sourceId);
            viewer.open(view.transcript.openViewer(view.attachmentId, false));
        }
    }
    MediaViewerLoader { id: viewer; host: view.host }
}
