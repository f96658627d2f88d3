import QtQuick
import QtQuick.Shapes
import MossyGecko.UI

// Files and images dropped anywhere on the area become staged attachments of the composer; a
// dashed outline shows while such a drag hovers.
DropArea {
    id: area
    required property ComposerModel composer
    property bool isTargeted: false
    ComposerTextController { id: stager; composer: area.composer }
    onEntered: drag => {
        area.isTargeted = stager.accepts(drag.formats, drag.hasUrls);
        drag.accepted = area.isTargeted;
    }
    onExited: area.isTargeted = false
    onDropped: drop => {
        area.isTargeted = false;
        const data = {};
        for (const f of drop.formats)
            if (f.startsWith("image/")) data[f] = drop.getDataAsArrayBuffer(f);
        drop.accepted = stager.drop(drop.urls, data);
    }
    Shape {
        objectName: "attachment-drop-outline"
        anchors.fill: parent
        anchors.margins: 8
        visible: area.isTargeted
        ShapePath {
            strokeColor: area.palette ? "#3478f6" : "#3478f6"
            strokeWidth: 3
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [8 / 3, 8 / 3]
            startX: 16; startY: 0
            PathLine { x: area.width - 32; y: 0 }
            PathArc { x: area.width - 16; y: 16; radiusX: 16; radiusY: 16 }
            PathLine { x: area.width - 16; y: area.height - 32 }
            PathArc { x: area.width - 32; y: area.height - 16; radiusX: 16; radiusY: 16 }
            PathLine { x: 16; y: area.height - 16 }
            PathArc { x: 0; y: area.height - 32; radiusX: 16; radiusY: 16 }
            PathLine { x: 0; y: 16 }
            PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
        }
    }
}
