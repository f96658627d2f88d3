import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The agent's plan: a card of its steps, each with the mark of its state; finished steps struck.
Rectangle {
    id: view
    objectName: "plan"
    property var details: ({})
    implicitHeight: column.height + 24
    radius: 12
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.04)
    border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.1)
    Column {
        id: column
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 6
        Row {
            spacing: 6
            Symbol { name: view.details.titleSymbol || ""; size: 15; color: palette.text }
            PlainLabel { title: view.details.title || ""; font.bold: true }
        }
        Repeater {
            model: view.details.steps || []
            Row {
                id: step
                required property var modelData
                spacing: 8
                width: column.width
                Symbol {
                    name: step.modelData.symbol
                    size: 14
                    color: step.modelData.isCompleted ? palette.highlight : palette.placeholderText
                }
                PlainLabel {
                    width: step.width - 22
                    text: step.modelData.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.strikeout: step.modelData.isCompleted
                    color: step.modelData.isCompleted ? palette.placeholderText : palette.text
                }
            }
        }
    }
}
