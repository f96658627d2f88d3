import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A chat's context usage at length: the tokens, the model and the estimated cost.
ColumnLayout {
    id: details
    property real used: 0
    property real size: 0
    property string model: ""
    property bool hasCost: false
    property real costUsd: 0
    objectName: "usage-details"
    width: 320
    spacing: 10
    PlainLabel { title: "Usage"; font.weight: Font.DemiBold }
    RowLayout {
        PlainLabel { title: "Context"; Layout.fillWidth: true }
        PlainLabel { objectName: "usage-context"; title: UsageTexts.context(details.used, details.size); font.family: "monospace" }
    }
    RowLayout {
        visible: details.model !== ""
        PlainLabel { title: "Model"; Layout.fillWidth: true }
        PlainLabel { title: details.model }
    }
    RowLayout {
        visible: details.hasCost
        PlainLabel { title: "Estimated API cost"; Layout.fillWidth: true }
        PlainLabel { objectName: "usage-cost"; title: UsageTexts.cost(details.costUsd) }
    }
    PlainLabel {
        visible: details.hasCost
        text: UsageTexts.costNote
        font.pixelSize: 11
        color: details.palette.placeholderText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
