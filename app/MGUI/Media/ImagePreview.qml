import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An image in the viewer: fitted at first, zoomed from 1 to 8 times by pinch, wheel or the
// buttons, and panned when larger than the page.
Item {
    id: preview
    objectName: "image-preview"
    property url source
    property real zoom: 1
    function setZoom(z) { preview.zoom = Math.max(1, Math.min(8, z)); }
    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, image.paintedWidth * preview.zoom)
        contentHeight: Math.max(height, image.paintedHeight * preview.zoom)
        boundsBehavior: Flickable.StopAtBounds
        Image {
            id: image
            width: flick.width * preview.zoom
            height: flick.height * preview.zoom
            source: preview.source
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        WheelHandler {
            acceptedModifiers: Qt.ControlModifier
            onWheel: (event) => preview.setZoom(preview.zoom * (event.angleDelta.y > 0 ? 1.25 : 0.8))
        }
        PinchHandler {
            target: null
            onActiveScaleChanged: preview.setZoom(activeScale)
        }
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        RoundButton {
            objectName: "image-preview-zoom-out"
            Accessible.name: TranscriptUi.text("zoomOut")
            enabled: preview.zoom > 1
            contentItem: Symbol { name: "minus.magnifyingglass"; size: 14; color: "white" }
            onClicked: preview.setZoom(preview.zoom / 1.5)
        }
        RoundButton {
            objectName: "image-preview-zoom"
            Accessible.name: TranscriptUi.text("zoomToFit")
            text: TranscriptUi.text("fit")
            onClicked: preview.setZoom(1)
        }
        RoundButton {
            objectName: "image-preview-zoom-in"
            Accessible.name: TranscriptUi.text("zoomIn")
            enabled: preview.zoom < 8
            contentItem: Symbol { name: "plus.magnifyingglass"; size: 14; color: "white" }
            onClicked: preview.setZoom(preview.zoom * 1.5)
        }
    }
}
