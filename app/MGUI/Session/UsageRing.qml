import QtQuick
import QtQuick.Shapes
import MossyGecko.UI

// A fraction as a small ring: the arc starts at twelve o'clock and turns orange past 0.8.
Item {
    id: ring
    property real fraction: 0
    property color accent: palette.highlight
    implicitWidth: 14
    implicitHeight: 14
    readonly property real radius: (Math.min(width, height) - 2.5) / 2

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(ring.palette.text.r, ring.palette.text.g, ring.palette.text.b, 0.18)
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.radius; radiusY: ring.radius
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: UsageTexts.warns(ring.fraction) ? "orange" : ring.accent
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.radius; radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, ring.fraction))
            }
        }
    }
}
