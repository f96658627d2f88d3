import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An image in the viewer: fitted at first, zoomed from 1 to 8 times about its centre by pinch,
// double click, Ctrl+wheel, the zoom bar or Ctrl+= / Ctrl+- / Ctrl+0, and panned by dragging
// once zoomed in. Bytes that do not decode show the failure view with its retry.
Item {
    id: preview
    objectName: "image-preview"
    property url source
    // Only the current page of the viewer takes the shortcuts.
    property bool isCurrent: true
    property string failedText: ""
    property string failedSymbol: ""
    readonly property bool undecodable: image.status === Image.Error
    readonly property alias zoom: zoomState
    // A pinch or drag in progress, on top of the zoom.
    property real pinch: 1
    property point drag: Qt.point(0, 0)
    property bool animates: false
    signal retryRequested()
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: TranscriptUi.text("image")

    function retry() {
        image.source = "";
        image.source = Qt.binding(() => preview.source);
        preview.retryRequested();
    }
    function animated(change) {
        preview.animates = !TranscriptUi.reduceMotion;
        change();
    }
    onSourceChanged: {
        preview.animates = false;
        zoomState.fit();
    }

    ImageZoomModel { id: zoomState }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.85
    }
    Image {
        id: image
        objectName: "image-preview-image"
        anchors.fill: parent
        source: preview.source
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        // Small pictures (icons) are enlarged without blurring.
        smooth: zoomState.smooths(implicitWidth)
        property real shownScale: zoomState.scale
        property real shownX: zoomState.offset.x
        property real shownY: zoomState.offset.y
        Behavior on shownScale { enabled: preview.animates; NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
        Behavior on shownX { enabled: preview.animates; NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
        Behavior on shownY { enabled: preview.animates; NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
        transform: [
            Scale {
                origin.x: image.width / 2
                origin.y: image.height / 2
                xScale: image.shownScale * preview.pinch
                yScale: image.shownScale * preview.pinch
            },
            Translate {
                x: image.shownX + preview.drag.x
                y: image.shownY + preview.drag.y
            }
        ]
    }
    // The picture follows the fingers freely; the pinch's end multiplies the zoom (clamped).
    PinchHandler {
        id: pinching
        target: null
        onActiveScaleChanged: if (active) preview.pinch = activeScale
        onActiveChanged: {
            if (active) return;
            preview.animates = false;
            zoomState.pinchEnded(preview.pinch);
            preview.pinch = 1;
        }
    }
    DragHandler {
        target: null
        enabled: zoomState.isZoomed
        dragThreshold: 10
        onTranslationChanged: if (active) preview.drag = translation
        onActiveChanged: {
            if (active) return;
            preview.animates = false;
            zoomState.dragEnded(preview.drag.x, preview.drag.y);
            preview.drag = Qt.point(0, 0);
        }
    }
    TapHandler {
        onDoubleTapped: preview.animated(() => zoomState.doubleClick())
    }
    WheelHandler {
        acceptedModifiers: Qt.ControlModifier
        onWheel: (event) => {
            preview.animates = false;
            zoomState.zoomBy(event.angleDelta.y > 0 ? 1.25 : 0.8);
        }
    }
    Shortcut {
        sequences: ["Ctrl+=", "Ctrl++"]
        enabled: preview.isCurrent && preview.visible && zoomState.canZoomIn
        onActivated: preview.animated(() => zoomState.zoomIn())
    }
    Shortcut {
        sequence: "Ctrl+-"
        enabled: preview.isCurrent && preview.visible && zoomState.canZoomOut
        onActivated: preview.animated(() => zoomState.zoomOut())
    }
    Shortcut {
        sequence: "Ctrl+0"
        enabled: preview.isCurrent && preview.visible
        onActivated: preview.animated(() => zoomState.fit())
    }

    Spinner {
        anchors.centerIn: parent
        running: image.status === Image.Loading
        visible: running
    }
    MediaLoadFailedView {
        objectName: "image-preview-failed"
        anchors.centerIn: parent
        visible: preview.undecodable
        source: preview
        // Light on the dark page.
        palette.placeholderText: "#d0ffffff"
    }

    Rectangle {
        objectName: "image-preview-zoom"
        visible: !preview.undecodable
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 20
        width: bar.width + 20
        height: bar.height + 12
        radius: height / 2
        color: "#b0202020"
        border.color: "#30ffffff"
        Accessible.role: Accessible.ToolBar
        Accessible.name: TranscriptUi.text("zoom")
        Row {
            id: bar
            anchors.centerIn: parent
            spacing: 4
            ToolButton {
                objectName: "image-preview-zoom-out"
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: TranscriptUi.text("zoomOut")
                ToolTip.text: Accessible.name + " (Ctrl+-)"
                ToolTip.visible: hovered
                enabled: zoomState.canZoomOut
                opacity: enabled ? 1 : 0.4
                contentItem: Symbol { name: "minus.magnifyingglass"; size: 15; color: "white" }
                onClicked: preview.animated(() => zoomState.zoomOut())
            }
            ToolButton {
                id: fitButton
                objectName: "image-preview-fit"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(52, implicitWidth)
                Accessible.name: TranscriptUi.text("zoomToFit")
                Accessible.description: zoomState.percentage
                ToolTip.text: Accessible.name + " (Ctrl+0)"
                ToolTip.visible: hovered
                contentItem: Label {
                    text: zoomState.fitTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    // Digits of one width, so the bar keeps still while the number changes.
                    font.family: zoomState.isZoomed ? "monospace" : fitButton.font.family
                }
                onClicked: preview.animated(() => zoomState.fit())
            }
            ToolButton {
                objectName: "image-preview-zoom-in"
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: TranscriptUi.text("zoomIn")
                ToolTip.text: Accessible.name + " (Ctrl+=)"
                ToolTip.visible: hovered
                enabled: zoomState.canZoomIn
                opacity: enabled ? 1 : 0.4
                contentItem: Symbol { name: "plus.magnifyingglass"; size: 15; color: "white" }
                onClicked: preview.animated(() => zoomState.zoomIn())
            }
        }
    }
}
