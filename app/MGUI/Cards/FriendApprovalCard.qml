import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A friend's prompt waiting for the owner's approval: who asks, what, and the two answers. The
// card goes when the host no longer lists the prompt; its buttons never change it themselves.
Rectangle {
    id: card
    objectName: "friend-approval-card"
    property string asks
    property string text
    property string approveTitle: "Approve"
    property string declineTitle: "Decline"
    property string symbol: "hand.raised.fill"
    signal approve()
    signal decline()
    Accessible.role: Accessible.Grouping
    Accessible.name: card.asks
    implicitWidth: 600
    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: Qt.tint(palette.base, Qt.rgba(1, 0.6, 0, 0.2))
    border.color: Qt.rgba(1, 0.6, 0, 0.5)

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        RowLayout {
            spacing: 6
            Symbol { name: card.symbol; size: 15; color: "#d97706" }
            PlainLabel { title: card.asks; font.weight: Font.DemiBold }
        }
        SelectableText {
            objectName: "friend-approval-text"
            Layout.fillWidth: true
            text: card.text
        }
        RowLayout {
            spacing: 8
            PlainButton {
                objectName: "friend-approve"
                text: card.approveTitle
                Accessible.name: card.approveTitle
                highlighted: true
                onClicked: card.approve()
            }
            PlainButton {
                objectName: "friend-decline"
                text: card.declineTitle
                Accessible.name: card.declineTitle
                onClicked: card.decline()
            }
        }
    }
}
