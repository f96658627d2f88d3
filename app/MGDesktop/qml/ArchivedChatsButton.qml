import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The archived chats of the workspace: a capsule with their count, a popover listing them to
// open again or remove after a confirmation.
AbstractButton {
    id: button
    objectName: "archived-chats"
    required property WorkspaceScreenModel screenModel
    property string removingId: ""
    property string removingTitle: ""
    implicitWidth: implicitContentWidth
    implicitHeight: 28
    text: screenModel.archivedTitle
    Accessible.name: text
    background: Rectangle {
        radius: 14
        color: popup.visible ? Qt.rgba(button.palette.highlight.r, button.palette.highlight.g, button.palette.highlight.b, 0.15)
                             : Qt.rgba(button.palette.text.r, button.palette.text.g, button.palette.text.b, 0.06)
    }
    contentItem: Label {
        leftPadding: 10
        rightPadding: 14
        text: button.text
        opacity: 0.7
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: popup.visible ? popup.close() : popup.open()

    Popup {
        id: popup
        objectName: "archived-chats-list"
        y: button.height + 4
        x: button.width - width
        width: 340
        padding: 10
        ColumnLayout {
            width: parent.width
            spacing: 2
            Label {
                text: button.screenModel.archivedListTitle
                font.weight: Font.DemiBold
                leftPadding: 8
                bottomPadding: 4
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 400)
                clip: true
                spacing: 2
                model: button.screenModel.archived
                delegate: ItemDelegate {
                    id: row
                    required property string sessionId
                    required property string title
                    required property string lastActivity
                    objectName: "archived-chat-" + title
                    width: ListView.view.width
                    height: 28
                    Accessible.name: title
                    contentItem: RowLayout {
                        spacing: 8
                        Label { text: row.title; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: row.lastActivity; opacity: 0.6 }
                        ToolButton {
                            objectName: "remove-archived-chat-" + row.title
                            text: "\u2715"
                            opacity: row.hovered ? 1 : 0
                            Accessible.name: "Remove"
                            ToolTip.text: "Remove"
                            ToolTip.visible: hovered
                            onClicked: {
                                popup.close();
                                button.removingId = row.sessionId;
                                button.removingTitle = row.title;
                            }
                        }
                    }
                    onClicked: {
                        popup.close();
                        button.screenModel.openArchived(row.sessionId);
                    }
                }
            }
            Label {
                text: button.screenModel.archivedHint
                opacity: 0.6
                font.pixelSize: 11
                leftPadding: 8
                topPadding: 6
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    Dialog {
        id: removeDialog
        objectName: "remove-chat-dialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: button.screenModel.removeArchivedQuestion(button.removingTitle)
        visible: button.removingId !== ""
        Label { text: button.screenModel.removeArchivedMessage }
        footer: DialogButtonBox {
            Button {
                objectName: "confirm-remove-chat"
                text: "Remove Chat"
                Accessible.name: text
                onClicked: {
                    button.screenModel.removeArchived(button.removingId);
                    removeDialog.close();
                }
            }
            Button { text: "Cancel"; Accessible.name: text; onClicked: removeDialog.close() }
        }
        onClosed: { button.removingId = ""; button.removingTitle = ""; }
    }
}
