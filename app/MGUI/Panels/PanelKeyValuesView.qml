import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Key-value pairs: keys beside their values when both fit, else each key above its value.
Column {
    id: view
    property var fields: ({})
    readonly property var pairs: fields.rows || []
    readonly property real keyWidth: pairs.reduce((w, p) => Math.max(w, metrics.advanceWidth(p.key)), 0) + 2
    readonly property bool sideways: keyWidth + 16 + 120 <= width
    spacing: sideways ? 6 : 8
    FontMetrics { id: metrics }
    Repeater {
        model: view.pairs
        Flow {
            id: pair
            required property var modelData
            width: view.width
            spacing: view.sideways ? 16 : 2
            PlainLabel {
                width: view.sideways ? view.keyWidth : view.width
                title: pair.modelData.key
                opacity: 0.65
            }
            Label {
                width: view.sideways ? view.width - view.keyWidth - 16 : view.width
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                text: pair.modelData.value
                onLinkActivated: (address) => TranscriptUi.openLink(address)
            }
        }
    }
}
