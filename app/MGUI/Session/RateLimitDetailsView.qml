import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Every known Claude login with all its limit windows: use, a bar and when each resets.
ColumnLayout {
    id: details
    required property RateLimitsModel limits
    objectName: "rate-limit-details"
    Accessible.name: limits.detailsTitle
    width: 300
    spacing: 14
    PlainLabel { title: details.limits.detailsTitle; font.weight: Font.DemiBold; font.pixelSize: 15 }
    Repeater {
        model: details.limits.sources
        ColumnLayout {
            id: source
            required property int index
            required property string title
            required property bool limitReached
            required property var windows
            objectName: "rate-limit-source-" + index
            spacing: 10
            Layout.fillWidth: true
            PlainLabel {
                text: source.title
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                objectName: "rate-limit-reached"
                visible: source.limitReached
                spacing: 4
                Symbol { name: "exclamationmark.triangle.fill"; size: 12; color: "red" }
                PlainLabel { title: UsageTexts.limitReached; color: "red" }
            }
            Repeater {
                model: source.windows
                ColumnLayout {
                    id: window
                    required property var modelData
                    objectName: "rate-limit-window-" + modelData.kind
                    spacing: 4
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        PlainLabel { title: window.modelData.name; Layout.fillWidth: true }
                        PlainLabel { title: window.modelData.percent; font.family: "monospace" }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 4
                        radius: 2
                        color: Qt.rgba(details.palette.text.r, details.palette.text.g, details.palette.text.b, 0.15)
                        Rectangle {
                            objectName: "rate-limit-bar"
                            width: parent.width * Math.max(0, Math.min(1, window.modelData.fraction))
                            height: parent.height
                            radius: 2
                            color: window.modelData.warns ? "orange" : details.palette.highlight
                        }
                    }
                    PlainLabel {
                        visible: text !== ""
                        title: window.modelData.resetText
                        font.pixelSize: 11
                        color: details.palette.placeholderText
                    }
                }
            }
        }
    }
}
