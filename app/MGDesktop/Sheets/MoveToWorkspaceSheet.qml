import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// Moves one free chat into a workspace of its host, found by a search; the chat then opens there.
SheetDialog {
    id: sheet
    firstField: searchField
    defaultButton: moveButton
    // Return in the search picks its first match.
    returnPressesDefault: !searchField.activeFocus
    required property AppModel appModel
    property string hostId
    property string sessionId
    objectName: "move-to-workspace-sheet"
    title: model.title
    modal: true
    width: 440
    height: 420
    property MoveToWorkspaceSheetModel model: MoveToWorkspaceSheetModel {
        appModel: sheet.appModel
        hostId: sheet.hostId
        sessionId: sheet.sessionId
        onFinished: sheet.close()
    }
    onAboutToShow: model.shown()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        PlainTextField {
            id: searchField
            objectName: "move-workspace-search"
            Layout.fillWidth: true
            placeholderText: sheet.model.searchPrompt
            Accessible.name: sheet.model.searchPrompt
            text: sheet.model.query
            onTextEdited: sheet.model.query = text
            onAccepted: sheet.model.submitQuery()
        }
        ListView {
            objectName: "move-targets"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.model.targets
            currentIndex: sheet.model.selectedRow
            delegate: ItemDelegate {
                id: targetRow
                required property int index
                required property string title
                required property string identifier
                objectName: identifier
                width: ListView.view.width
                text: title
                Accessible.name: title
                highlighted: ListView.isCurrentItem
                onClicked: sheet.model.select(index)
                contentItem: PlainLabel { title: targetRow.title }
            }
            Column {
                anchors.centerIn: parent
                visible: sheet.model.isEmpty
                spacing: 6
                Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "square.stack.3d.up"; size: 28; color: sheet.palette.placeholderText }
                PlainLabel { objectName: "move-no-workspaces"; title: sheet.model.emptyTitle; font.weight: Font.DemiBold }
            }
        }
        PlainLabel {
            objectName: "move-error"
            visible: sheet.model.error !== ""
            text: sheet.model.error
            color: "red"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    footer: DialogButtonBox {
        PlainButton {
            text: "Cancel"
            Accessible.name: text
            onClicked: sheet.reject()
        }
        PlainButton {
            id: moveButton
            objectName: "confirm-move-free-chat"
            text: sheet.model.moveTitle
            Accessible.name: text
            highlighted: true
            enabled: sheet.model.canMove
            onClicked: sheet.model.moveLater()
        }
    }
}
