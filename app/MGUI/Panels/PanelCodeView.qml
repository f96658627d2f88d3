import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A code node: its language above the code, which scrolls sideways rather than wrapping.
Rectangle {
    id: view
    property var fields: ({})
    implicitHeight: column.implicitHeight + 20
    radius: 8
    color: Qt.darker(view.palette.window, 1.06)
    Column {
        id: column
        x: 10
        y: 10
        width: view.width - 20
        spacing: 4
        PlainLabel {
            visible: view.fields.language !== ""
            title: view.fields.language
            font.pixelSize: 10
            font.weight: Font.Medium
            opacity: 0.65
        }
        Flickable {
            width: parent.width
            height: codeText.implicitHeight
            contentWidth: codeText.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            TextEdit {
                id: codeText
                text: view.fields.text
                readOnly: true
                selectByMouse: true
                font.family: "monospace"
                font.pixelSize: 13
                color: view.palette.text
            }
        }
    }
}
