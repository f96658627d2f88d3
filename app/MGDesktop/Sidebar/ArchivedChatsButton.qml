import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// Archived chats (of a workspace, or the free ones): a capsule with their count, a popover
// listing them to open again or remove after a confirmation. `chats` has the roles sessionId,
// title and lastActivity; what opening and removing do is the owner's.
AbstractButton {
    id: button
    objectName: "archived-chats"
    required property var chats
    required property string title
    signal openChat(string sessionId)
    signal removeChat(string sessionId)
    // At the foot of a list the popover opens above the button.
    property bool opensAbove: false
    property string removingId: ""
    property string removingTitle: ""
    implicitWidth: implicitContentWidth
    implicitHeight: 28
    text: title
    Accessible.name: text
    background: Rectangle {
        radius: 14
        color: popup.visible ? Qt.rgba(button.palette.highlight.r, button.palette.highlight.g, button.palette.highlight.b, 0.15)
                             : Qt.rgba(button.palette.text.r, button.palette.text.g, button.palette.text.b, 0.06)
    }
    contentItem: RowLayout {
        spacing: 5
        Item { implicitWidth: 4 }
        Symbol { name: ArchivedChatsText.symbol; size: 13; color: button.palette.text; opacity: 0.7 }
        PlainLabel {
            rightPadding: 14
            text: button.text
            opacity: 0.7
            verticalAlignment: Text.AlignVCenter
        }
    }
    // The room the window has for the list: below the button, or above it at a list's foot.
    WindowSpaceReader {
        id: space
        anchors.fill: parent
        z: -1
    }
    readonly property real room: button.opensAbove ? space.contentHeight - space.belowView - button.height : space.belowView
    onClicked: popup.visible ? popup.close() : popup.open()

    Popup {
        id: popup
        objectName: "archived-chats-list"
        y: button.opensAbove ? -height - 4 : button.height + 4
        x: button.opensAbove ? 0 : button.width - width
        width: 340
        padding: 10
        // It takes the keys while open, so that Escape closes it, and gives them back after.
        focus: true
        property Item returnsFocusTo: null
        onAboutToShow: returnsFocusTo = button.Window.activeFocusItem
        onClosed: {
            // Not from the confirmation that a removal opens.
            if (returnsFocusTo && button.removingId === "") returnsFocusTo.forceActiveFocus();
            returnsFocusTo = null;
        }
        ColumnLayout {
            width: parent.width
            spacing: 2
            PlainLabel {
                title: ArchivedChatsText.listTitle
                font.weight: Font.DemiBold
                leftPadding: 8
                bottomPadding: 4
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: ArchivedChatsText.listHeight(count, button.room)
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
                clip: true
                spacing: 2
                model: button.chats
                delegate: ItemDelegate {
                    id: row
                    required property string sessionId
                    required property string title
                    required property string lastActivity
                    objectName: "archived-chat-" + title
                    width: ListView.view.width
                    height: 28
                    Accessible.name: title
                    function askRemove() {
                        popup.close();
                        button.removingId = row.sessionId;
                        button.removingTitle = row.title;
                    }
                    // Right-click: "Remove", which asks first like the row's button.
                    ContextMenuArea {
                        acceptedButtons: Qt.RightButton
                        entries: () => [{ title: ArchivedChatsText.remove, symbol: ArchivedChatsText.removeSymbol, objectName: "archived-chat-menu-remove", destructive: true }]
                        onChosen: row.askRemove()
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        PlainLabel { text: row.title; textFormat: Text.PlainText; elide: Text.ElideRight; Layout.fillWidth: true }
                        PlainLabel { text: row.lastActivity; opacity: 0.6 }
                        PlainToolButton {
                            objectName: "remove-archived-chat-" + row.title
                            contentItem: Symbol { name: ArchivedChatsText.removeSymbol; size: 13; color: row.palette.text; opacity: 0.7 }
                            opacity: row.hovered ? 1 : 0
                            Accessible.name: ArchivedChatsText.remove
                            ToolTip.text: ArchivedChatsText.remove
                            ToolTip.visible: hovered
                            onClicked: row.askRemove()
                        }
                    }
                    onClicked: {
                        popup.close();
                        button.openChat(row.sessionId);
                    }
                }
            }
            PlainLabel {
                text: ArchivedChatsText.hint
                opacity: 0.6
                font.pixelSize: 11
                leftPadding: 8
                topPadding: 6
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    SheetDialog {
        id: removeDialog
        defaultButton: confirmRemove
        objectName: "remove-chat-dialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: ArchivedChatsText.removeQuestion(button.removingTitle)
        visible: button.removingId !== ""
        PlainLabel { title: ArchivedChatsText.removeMessage }
        footer: DialogButtonBox {
            PlainButton {
                id: confirmRemove
                objectName: "confirm-remove-chat"
                text: ArchivedChatsText.removeConfirmation
                Accessible.name: text
                // It deletes the conversation: drawn as every destructive entry is.
                palette.buttonText: PopupPlacer.destructiveColor
                onClicked: {
                    button.removeChat(button.removingId);
                    removeDialog.close();
                }
            }
            PlainButton { text: "Cancel"; Accessible.name: text; onClicked: removeDialog.close() }
        }
        onClosed: { button.removingId = ""; button.removingTitle = ""; }
    }
}
