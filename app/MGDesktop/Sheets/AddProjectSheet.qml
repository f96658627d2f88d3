import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A folder on a host becomes a project; the main window then shows its main workspace. The folder
// is typed or browsed on the chosen host with the folder picker.
SheetDialog {
    id: sheet
    objectName: "add-project-sheet"
    firstField: pathField
    defaultButton: addButton
    required property AppModel appModel
    title: "Add Project"
    modal: true
    width: 480
    property AddProjectModel model: AddProjectModel {
        app: sheet.appModel
        onAdded: sheet.close()
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        PlainComboBox {
            objectName: "project-host-picker"
            visible: sheet.model.showsHostPicker
            Layout.fillWidth: true
            Accessible.name: "Host"
            model: sheet.model.hosts
            textRole: "title"
            valueRole: "id"
            currentIndex: indexOfValue(sheet.model.hostId)
            onActivated: sheet.model.hostId = currentValue
        }
        RowLayout {
            Layout.fillWidth: true
            PlainTextField {
                id: pathField
                objectName: "project-path-field"
                Layout.fillWidth: true
                placeholderText: "/path/to/folder"
                Accessible.name: "Folder path"
                text: sheet.model.path
                onTextEdited: sheet.model.path = text
            }
            PlainButton {
                objectName: "project-choose-button"
                text: "Choose\u2026"
                Accessible.name: text
                enabled: sheet.model.host !== null
                onClicked: picker.open()
            }
        }
        PlainLabel {
            objectName: "add-project-error"
            visible: sheet.model.error !== ""
            text: sheet.model.error
            color: "red"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    footer: DialogButtonBox {
        PlainButton {
            objectName: "add-project-cancel"
            text: "Cancel"
            Accessible.name: text
            onClicked: sheet.reject()
        }
        PlainButton {
            id: addButton
            objectName: "add-project-confirm"
            text: "Add"
            Accessible.name: text
            highlighted: true
            enabled: sheet.model.canAdd
            onClicked: sheet.model.addLater()
        }
    }

    // Each opening starts again on the host's default folder.
    FolderPickerView {
        id: picker
        host: sheet.model.host
        parent: Overlay.overlay
        anchors.centerIn: parent
        onChosen: (path) => sheet.model.path = path
    }
}
