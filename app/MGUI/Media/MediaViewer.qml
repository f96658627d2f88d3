import QtQuick
import QtQuick.Controls
import QtQuick.Window
import MossyGecko.UI

// The chat's images and videos large, one at a time, over the window: previous and next (also
// the arrow keys), the title and position, show in folder, and close (also Escape). Images zoom
// from 1 to 8 times; videos play with their controls.
Popup {
    id: viewer
    objectName: "media-viewer"
    required property HostModel host
    required property MediaViewerModel model
    parent: Overlay.overlay
    x: parent ? parent.width * 0.05 : 0
    y: parent ? parent.height * 0.05 : 0
    width: parent ? parent.width * 0.9 : 800
    height: parent ? parent.height * 0.9 : 600
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "#f2101010"; radius: 12 }
    // The window behind is dimmed, not seen through the viewer.
    Overlay.modal: Rectangle { color: "#99000000" }

    MediaSource {
        id: pageSource
        host: viewer.host
        attachmentId: viewer.model ? viewer.model.currentId : ""
        localFile: viewer.model ? viewer.model.currentLocalFile : ""
        // Reported after the bindings settle: the inputs change one at a time when the page
        // turns, and a report made while they do would title the new page with the old file
        // and write the model back into its own binding.
        onStateChanged: if (path !== "") reportSoon.restart()
    }
    Timer {
        id: reportSoon
        interval: 0
        onTriggered: viewer.reportPrepared()
    }
    function reportPrepared() {
        if (!viewer.model || pageSource.path === "") return;
        if (pageSource.attachmentId !== viewer.model.currentId || pageSource.localFile !== viewer.model.currentLocalFile) return;
        viewer.model.prepared(viewer.model.index, pageSource.path);
    }
    Item {
        id: page
        anchors.fill: parent
        anchors.margins: 60
        focus: true
        Keys.onLeftPressed: if (viewer.model.hasPrevious) viewer.model.previous()
        Keys.onRightPressed: if (viewer.model.hasNext) viewer.model.next()
        Spinner { anchors.centerIn: parent; running: pageSource.isLoading; visible: running }
        MediaLoadFailedView { anchors.centerIn: parent; visible: pageSource.failed; source: pageSource }
        ImagePreview {
            anchors.fill: parent
            visible: viewer.model && !viewer.model.isVideo && !pageSource.failed
            source: visible ? pageSource.file : ""
            failedText: pageSource.failedText
            failedSymbol: pageSource.failedSymbol
            onRetryRequested: pageSource.retry()
        }
        Loader {
            anchors.fill: parent
            active: viewer.model !== null && viewer.model.isVideo && pageSource.path !== ""
            sourceComponent: VideoPreview { file: pageSource.file }
        }
        // The picture at the page's size, prepared while it was a page away, until its file is
        // there.
        ThumbnailPreload {
            id: shownThumbnail
            host: viewer.host
            attachmentId: viewer.model ? viewer.model.currentId : ""
            isVideo: viewer.model !== null && viewer.model.isVideo
            maxPixelSize: viewer.thumbnailPixels
        }
        Image {
            objectName: "media-viewer-thumbnail"
            anchors.fill: parent
            visible: shownThumbnail.ready && pageSource.path === "" && !pageSource.failed
            source: visible ? shownThumbnail.thumbnail : ""
            asynchronous: false
            cache: false
            fillMode: Image.PreserveAspectFit
        }
    }
    // The longer side of a page in pixels: what a thumbnail made ahead is decoded at.
    readonly property int thumbnailPixels: Math.ceil(Math.max(page.width, page.height) * Math.max(1, page.Screen.devicePixelRatio))
    // The images beside the current page get their thumbnails ready (the bytes, held by the
    // host model, and the decoded picture at the page's size), so paging shows them at once.
    Repeater {
        model: viewer.model ? [viewer.model.index - 1, viewer.model.index + 1] : []
        Item {
            id: near
            required property int modelData
            ThumbnailPreload {
                objectName: "media-viewer-preload"
                host: viewer.host
                attachmentId: viewer.model ? viewer.model.idAt(near.modelData) : ""
                maxPixelSize: viewer.thumbnailPixels
            }
        }
    }
    Column {
        x: 20
        y: 20
        spacing: 2
        PlainLabel {
            objectName: "media-viewer-title"
            text: viewer.model ? viewer.model.title : ""
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            elide: Text.ElideMiddle
            width: Math.min(implicitWidth, viewer.width / 2)
        }
        PlainLabel {
            objectName: "media-viewer-position"
            visible: text !== ""
            title: viewer.model ? viewer.model.position : ""
            color: "#c0ffffff"
            font.pixelSize: 11
        }
    }
    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        spacing: 8
        MediaRoundButton {
            objectName: "media-share"
            enabled: viewer.model !== null && viewer.model.file !== ""
            label: TranscriptUi.text("showInFolder")
            symbol: "folder"
            onClicked: pageSource.showInFolder()
        }
        MediaRoundButton {
            objectName: viewer.model ? viewer.model.closeIdentifier : ""
            label: TranscriptUi.text("close")
            symbol: "xmark"
            onClicked: viewer.close()
        }
    }
    MediaRoundButton {
        objectName: "media-viewer-previous"
        visible: viewer.model !== null && viewer.model.hasPrevious
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        label: TranscriptUi.text("previous")
        symbol: "chevron.left"
        onClicked: viewer.model.previous()
    }
    MediaRoundButton {
        objectName: "media-viewer-next"
        visible: viewer.model !== null && viewer.model.hasNext
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        label: TranscriptUi.text("next")
        symbol: "chevron.right"
        onClicked: viewer.model.next()
    }
}
