import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A project's copy-on-write folders: by project type, none, or a custom list. Shown while the
// sidebar holds an editor; Save closes it only once the host took the change.
SheetDialog {
    id: root
    defaultButton: saveButton
    // Return in the folder field adds the folder.
    returnPressesDefault: !folderField.activeFocus
    objectName: "clone-folders-sheet"
    required property DesktopSidebarModel sidebar
    readonly property CloneFoldersSheetModel model: root.sidebar.cloneFoldersEditor
    modal: true
    width: 460
    visible: root.model !== null
    title: root.model ? root.model.title : ""
    closePolicy: Popup.CloseOnEscape
    onRejected: root.sidebar.closeCloneFoldersEditor()

    // The content as the dialog's child, not its contentItem: ids inside a deferred contentItem
    // are not deferred with it.
    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        PlainLabel { title: root.model ? root.model.pickerTitle : ""; font.weight: Font.DemiBold }
        ColumnLayout {
            objectName: "clone-folders-choice"
            Accessible.name: root.model ? root.model.pickerTitle : ""
            spacing: 2
            Repeater {
                model: root.model ? root.model.choices : []
                delegate: RadioButton {
                    required property string modelData
                    required property int index
                    objectName: "clone-folders-choice-" + index
                    text: modelData
                    Accessible.name: modelData
                    checked: root.model !== null && root.model.choice === index
                    onClicked: root.model.choice = index
                }
            }
        }
        PlainLabel {
            text: root.model ? root.model.footnote : ""
            wrapMode: Text.Wrap
            font.pixelSize: 11
            opacity: 0.6
            Layout.fillWidth: true
        }

        ColumnLayout {
            visible: root.model !== null && root.model.showsFolders
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: root.model ? root.model.folders : []
                delegate: RowLayout {
                    required property string modelData
                    Layout.fillWidth: true
                    PlainLabel { title: modelData; font.family: "monospace"; Layout.fillWidth: true; elide: Text.ElideMiddle }
                    ToolButton {
                        objectName: "remove-clone-folder-" + modelData
                        Accessible.name: "Remove"
                        contentItem: Symbol { name: "minus.circle"; size: 14; color: palette.buttonText }
                        onClicked: root.model.removeFolder(modelData)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                PlainTextField {
                    id: folderField
                    objectName: "clone-folder-field"
                    Layout.fillWidth: true
                    placeholderText: root.model ? root.model.folderPrompt : ""
                    Accessible.name: root.model ? root.model.addTitle : ""
                    text: root.model ? root.model.newFolder : ""
                    onTextEdited: root.model.newFolder = text
                    onAccepted: root.model.addFolder()
                }
                PlainButton {
                    objectName: "add-clone-folder"
                    text: root.model ? root.model.addTitle : ""
                    Accessible.name: text
                    enabled: root.model !== null && root.model.canAddFolder
                    onClicked: root.model.addFolder()
                }
            }
        }

        PlainLabel {
            objectName: "clone-folders-error"
            visible: text !== ""
            text: root.model ? root.model.error : ""
            color: "#d70015"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtonBox {
        PlainButton {
            objectName: "clone-folders-cancel"
            text: "Cancel"
            Accessible.name: text
            onClicked: root.model.cancel()
        }
        PlainButton {
            id: saveButton
            objectName: "clone-folders-save"
            text: root.model ? root.model.saveTitle : ""
            Accessible.name: text
            enabled: root.model !== null && !root.model.isSaving
            onClicked: root.model.save()
        }
    }
}
