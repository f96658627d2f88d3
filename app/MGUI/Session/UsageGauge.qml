import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The composer's gauge of the chat's context: ring and percentage; a click shows the details.
Button {
    id: gauge
    property real used: 0
    property real size: 0
    property string model: ""
    property bool hasCost: false
    property real costUsd: 0
    readonly property real fraction: UsageTexts.fraction(used, size)
    objectName: "usage-gauge"
    flat: true
    padding: 2
    Accessible.name: UsageTexts.gaugeHelp
    ToolTip.text: UsageTexts.gaugeHelp
    ToolTip.visible: hovered
    ToolTip.delay: 0
    contentItem: RowLayout {
        spacing: 6
        UsageRing { fraction: gauge.fraction }
        PlainLabel {
            title: UsageTexts.percent(gauge.fraction)
            font.pixelSize: 11
            font.family: "monospace"
            color: gauge.palette.placeholderText
        }
    }
    onClicked: details.open()
    Popup {
        id: details
        y: gauge.height
        padding: 12
        UsageDetailsView {
            used: gauge.used
            size: gauge.size
            model: gauge.model
            hasCost: gauge.hasCost
            costUsd: gauge.costUsd
        }
    }
}
