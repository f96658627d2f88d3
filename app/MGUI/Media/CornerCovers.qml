import QtQuick
import QtQuick.Shapes

// The four corners outside a rounded rectangle of the item's size, in the colour behind it: laid
// over a video, which no clip of an item can round without a shader.
Item {
    id: covers
    property real radius: 10
    property color color: "black"
    Accessible.ignored: true
    enabled: false

    component Corner: Shape {
        id: corner
        property real r: covers.radius
        width: r
        height: r
        // Drawn for the top-left corner; the others are turned into place.
        transformOrigin: Item.Center
        ShapePath {
            strokeWidth: -1
            fillColor: covers.color
            startX: 0
            startY: 0
            PathLine { x: corner.r; y: 0 }
            PathArc { x: 0; y: corner.r; radiusX: corner.r; radiusY: corner.r; direction: PathArc.Counterclockwise }
            PathLine { x: 0; y: 0 }
        }
    }
    Corner { x: 0; y: 0 }
    Corner { x: covers.width - width; y: 0; rotation: 90 }
    Corner { x: covers.width - width; y: covers.height - height; rotation: 180 }
    Corner { x: 0; y: covers.height - height; rotation: 270 }
}
