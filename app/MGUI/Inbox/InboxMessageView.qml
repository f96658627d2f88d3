import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One message in full: where it came from, its title, the Markdown body, and the way back to
// the chat or run that sent it (or why there is none). `detail` is the inbox model's detail map.
ScrollView {
    id: view
    property var detail: ({})
    signal openChat()
    objectName: "inbox-message-view"
    contentWidth: availableWidth

    ColumnLayout {
        width: view.availableWidth
        spacing: 12
        Item { Layout.preferredHeight: 4 }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 2
            PlainLabel {
                objectName: "inbox-message-source"
                title: view.detail.source || ""
                font.weight: Font.DemiBold
                color: view.palette.placeholderText
            }
            PlainLabel {
                objectName: "inbox-message-caption"
                title: view.detail.caption || ""
                font.pixelSize: 11
                color: view.palette.placeholderText
            }
        }
        PlainLabel {
            objectName: "inbox-message-title"
            visible: (view.detail.title || "") !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: view.detail.title || ""
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        MarkdownDocument { id: document; text: view.detail.body || "" }
        MarkdownView {
            objectName: "inbox-message-body"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            blocks: document.blocks
        }
        ColumnLayout {
            visible: view.detail.hasChat === true
            Layout.leftMargin: 16
            Layout.topMargin: 4
            spacing: 6
            PlainButton {
                objectName: "inbox-open-chat"
                text: view.detail.openTitle || ""
                highlighted: true
                Accessible.name: text
                onClicked: view.openChat()
            }
            PlainLabel {
                title: view.detail.openHint || ""
                font.pixelSize: 11
                color: view.palette.placeholderText
            }
        }
        PlainLabel {
            objectName: "inbox-message-gone"
            visible: view.detail.hasChat === false
            Layout.leftMargin: 16
            Layout.topMargin: 4
            title: view.detail.goneText || ""
            font.pixelSize: 11
            color: view.palette.placeholderText
        }
        Item { Layout.preferredHeight: 12 }
    }
}
