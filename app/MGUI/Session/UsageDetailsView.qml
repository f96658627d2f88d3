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
    Label { text: "Usage"; font.weight: Font.DemiBold }
    RowLayout {
        Label { text: "Context"; Layout.fillWidth: true }
        Label { objectName: "usage-context"; text: UsageTexts.context(details.used, details.size); font.family: "monospace" }
    }
    RowLayout {
        visible: details.model !== ""
        Label { text: "Model"; Layout.fillWidth: true }
        Label { text: details.model }
    }
    RowLayout {
        visible: details.hasCost
        Label { text: "Estimated API cost"; Layout.fillWidth: true }
        Label { objectName: "usage-cost"; text: UsageTexts.cost(details.costUsd) }
    }
    Label {
        visible: details.hasCost
        text: UsageTexts.costNote
        font.pixelSize: 11
        color: details.palette.placeholderText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
