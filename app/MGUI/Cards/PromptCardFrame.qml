import QtQuick
import MossyGecko.UI

// The frame of a prompt card: rounded, tinted while the prompt is open.
Rectangle {
    id: frame
    property color tint: "orange"
    property bool isOpen: true
    default property alias content: column.data
    implicitHeight: column.height + 28
    radius: 16
    color: isOpen ? Qt.rgba(tint.r, tint.g, tint.b, 0.2) : Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.04)
    border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.12)
    Column {
        id: column
        x: 14
        y: 14
        width: frame.width - 28
        spacing: 10
    }
}
