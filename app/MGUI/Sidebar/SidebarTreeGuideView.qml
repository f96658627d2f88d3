import QtQuick
import QtQuick.Shapes

// The tree guides at a row's left: the ancestors' lines passing by, the row's own connector
// (ending at its middle when it is the last child) and the stem down to its children.
Shape {
    id: root
    property var ancestors: []
    property bool hasGuide: false
    property bool isLast: false
    property bool hasStem: false
    property real above: 0
    property real column: 20
    property color lineColor: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.3)
    readonly property int level: ancestors.length
    readonly property real middle: above + (height - above) / 2
    width: hasGuide ? (level + 2) * column : column
    antialiasing: false

    ShapePath {
        strokeColor: root.lineColor
        strokeWidth: 1
        fillColor: "transparent"
        PathSvg {
            path: {
                var d = "";
                var h = root.height;
                for (var i = 0; i < root.ancestors.length; ++i)
                    if (root.ancestors[i]) d += " M " + ((i + 0.5) * root.column) + " 0 L " + ((i + 0.5) * root.column) + " " + h;
                if (root.hasGuide) {
                    var x = (root.level + 0.5) * root.column;
                    d += " M " + x + " 0 L " + x + " " + (root.isLast ? root.middle : h);
                    d += " M " + x + " " + root.middle + " L " + (x + root.column - 4 - 6) + " " + root.middle;
                }
                if (root.hasStem) {
                    var sx = root.hasGuide ? (root.level + 1.5) * root.column : root.column / 2;
                    d += " M " + sx + " " + (root.middle + 8 + 4) + " L " + sx + " " + h;
                }
                return d === "" ? "M 0 0" : d;
            }
        }
    }
}
