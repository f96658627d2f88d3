import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Over the composer after a usage limit: when the limit resets and whether the chat is sent
// again then, with the switch.
Rectangle {
    id: bar
    objectName: "limitRetryBar"
    required property HostModel host
    required property string sessionId
    // The composer whose error line shows a failed switch.
    property ComposerModel composer: null
    property alias model: retry
    visible: retry.visible
    radius: 12
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8

    LimitRetryModel {
        id: retry
        host: bar.host
        sessionId: bar.sessionId
        composer: bar.composer
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Symbol {
            visible: retry.enabled
            name: retry.symbol
            size: 12
            color: bar.palette.placeholderText
        }
        PlainLabel {
            visible: retry.enabled
            title: retry.text
            color: bar.palette.placeholderText
            font.pixelSize: 11
        }
        PlainToolButton {
            objectName: "limitRetryCancel"
            visible: retry.enabled
            text: retry.cancelTitle
            Accessible.name: retry.cancelTitle
            font.pixelSize: 11
            onClicked: retry.setRetry(false)
        }
        PlainToolButton {
            id: resend
            objectName: "limitRetryButton"
            visible: !retry.enabled
            text: retry.text
            Accessible.name: retry.text
            font.pixelSize: 11
            onClicked: retry.setRetry(true)
            contentItem: Row {
                spacing: 6
                Symbol {
                    objectName: "limitRetryButton-symbol"
                    anchors.verticalCenter: parent.verticalCenter
                    name: retry.symbol
                    size: 12
                    color: resend.palette.buttonText
                }
                PlainLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    title: retry.text
                    font: resend.font
                    color: resend.palette.buttonText
                }
            }
        }
    }
}
