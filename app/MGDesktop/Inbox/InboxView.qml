import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The inbox section: the messages of every host beside the selected one, and "Mark All Read".
// What is listed, what a click or a menu does and every text come from the inbox model.
Item {
    id: view
    required property AppModel appModel
    objectName: "inbox-view"

    InboxModel {
        id: inbox
        appModel: view.appModel
    }

    ToolBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        RowLayout {
            anchors.fill: parent
            PlainLabel {
                Layout.leftMargin: 12
                title: inbox.title
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            SymbolButton {
                objectName: "inbox-mark-all-read"
                text: inbox.markAllReadTitle
                symbol: "envelope.open"
                flat: true
                enabled: inbox.canMarkAllRead
                Accessible.name: text
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: inbox.markAllRead()
            }
        }
    }

    RowLayout {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 0

        ScrollView {
            objectName: "inbox"
            Layout.preferredWidth: 360
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: 360
                spacing: 8
                Item { Layout.preferredHeight: 4 }
                InboxEmptyView {
                    visible: inbox.showsEmpty
                    Layout.fillWidth: true
                    Layout.topMargin: 40
                    Layout.bottomMargin: 40
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                }
                Repeater {
                    model: inbox.rows
                    Rectangle {
                        id: entry
                        required property int index
                        required property string itemId
                        required property string source
                        required property bool isRun
                        required property string sent
                        required property string headline
                        required property bool unread
                        required property bool selected
                        objectName: "inbox-row-" + itemId
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        implicitHeight: rowView.implicitHeight + 10
                        radius: 8
                        color: entry.selected ? Qt.rgba(view.palette.highlight.r, view.palette.highlight.g, view.palette.highlight.b, 0.25) : "transparent"
                        InboxRow {
                            id: rowView
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            anchors.topMargin: 5
                            source: entry.source
                            isRun: entry.isRun
                            sent: entry.sent
                            headline: entry.headline
                            unread: entry.unread
                            Accessible.selected: entry.selected
                        }
                        TapHandler { onTapped: inbox.open(entry.index) }
                        ContextMenuArea {
                            entries: function() { return inbox.menu(entry.index); }
                            onChosen: (choice) => inbox.trigger(entry.index, choice.id)
                        }
                    }
                }
                PlainButton {
                    objectName: "inbox-show-read"
                    visible: inbox.showReadTitle !== ""
                    Layout.alignment: Qt.AlignHCenter
                    text: inbox.showReadTitle
                    flat: true
                    Accessible.name: text
                    onClicked: inbox.toggleShowRead()
                }
                Item { Layout.preferredHeight: 4 }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: view.palette.mid
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Loader {
                anchors.fill: parent
                // A different message builds a fresh view.
                sourceComponent: inbox.hasDetail ? message : noMessage
                Component {
                    id: message
                    InboxMessageView {
                        detail: inbox.detail
                        onOpenChat: inbox.openSelectedChat()
                    }
                }
                Component {
                    id: noMessage
                    Item {
                        objectName: "inbox-no-message"
                        InboxEmptyView {
                            objectName: "inbox-no-message-placeholder"
                            anchors.centerIn: parent
                            width: Math.min(360, parent.width - 32)
                            title: inbox.noMessageTitle
                            description: inbox.noMessageHint
                        }
                    }
                }
            }
        }
    }
}
