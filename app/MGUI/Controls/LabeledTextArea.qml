import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A titled block of free text: the title once above the field, which grows from `minLines` to
// `maxLines` lines and scrolls beyond. Monospaced and without prediction for code.
ColumnLayout {
    id: area
    required property string title
    property string text
    property string prompt
    property int minLines: 2
    property int maxLines: 4
    property string identifier
    property bool isCode: false
    // The text field itself, for a sheet's first focus and its Return.
    readonly property Item textField: field
    signal edited(string text)
    spacing: 6
    PlainLabel { title: area.title }
    ScrollView {
        id: scroller
        objectName: area.identifier === "" ? "" : area.identifier + "-scroll"
        readonly property real lineHeight: metrics.lineSpacing
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(Math.max(field.contentHeight, lineHeight * area.minLines), lineHeight * area.maxLines)
            + field.topPadding + field.bottomPadding
        PlainTextArea {
            id: field
            objectName: area.identifier
            Accessible.name: area.title
            placeholderText: area.prompt
            text: area.text
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignLeft
            Binding on font.family { when: area.isCode; value: "monospace" }
            inputMethodHints: area.isCode ? (Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase) : Qt.ImhNone
            onTextChanged: if (text !== area.text) area.edited(text)
            // A frame around the whole field, so an empty one reads as a place to write and not
            // only as its hint; inside a scroll view it stays put while the text scrolls.
            background: Rectangle {
                objectName: area.identifier === "" ? "" : area.identifier + "-frame"
                implicitWidth: 120
                radius: 5
                color: field.palette.base
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? field.palette.highlight : Qt.rgba(field.palette.text.r, field.palette.text.g, field.palette.text.b, 0.25)
            }
        }
    }
    FontMetrics { id: metrics; font: field.font }
}
