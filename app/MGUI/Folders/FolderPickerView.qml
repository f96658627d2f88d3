import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Browses one host's folders: the path field, the breadcrumbs, the sub-folders, hidden folders and
// a new folder. "Choose" hands back the listed folder as the host resolved it.
SheetDialog {
    id: sheet
    firstField: pathField
    defaultButton: chooseButton
    // Return in the path field goes to that folder.
    returnPressesDefault: !pathField.activeFocus
    property alias host: picker.host
    signal chosen(string path)
    objectName: "folder-picker"
    title: picker.title
    modal: true
    width: 520
    height: 480
    onAboutToShow: picker.start()

    FolderPicker { id: picker }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        PlainTextField {
            id: pathField
            objectName: "folder-path-field"
            Layout.fillWidth: true
            placeholderText: "/path/on/host"
            Accessible.name: "Path"
            text: picker.pathText
            onTextEdited: picker.pathText = text
            onAccepted: picker.openPath(text)
        }
        RowLayout {
            Layout.fillWidth: true
            ScrollView {
                Layout.fillWidth: true
                implicitHeight: crumbs.implicitHeight
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                Row {
                    id: crumbs
                    spacing: 2
                    Repeater {
                        model: picker.breadcrumbs
                        Row {
                            required property var modelData
                            required property int index
                            spacing: 2
                            Symbol {
                                visible: index > 0
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron.right"
                                size: 10
                                color: sheet.palette.placeholderText
                            }
                            PlainToolButton {
                                objectName: "folder-crumb-" + modelData.path
                                text: modelData.name
                                Accessible.name: modelData.name
                                font.weight: modelData.last ? Font.DemiBold : Font.Normal
                                onClicked: picker.openPath(modelData.path)
                            }
                        }
                    }
                }
            }
            GitRepoBadge { objectName: "folder-is-git-repo"; visible: picker.isGitRepo }
        }
        PlainLabel {
            objectName: "folder-error"
            visible: picker.error !== ""
            text: picker.error
            color: "red"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ListView {
            objectName: "folder-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: picker.entries
            delegate: FolderRow {
                required property string path
                width: ListView.view.width
                onClicked: picker.openPath(path)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            PlainSwitch {
                objectName: "folder-show-hidden"
                text: "Show Hidden Folders"
                Accessible.name: text
                checked: picker.includeHidden
                onToggled: picker.includeHidden = checked
            }
            Item { Layout.fillWidth: true }
            SymbolButton {
                objectName: "folder-new"
                text: "New Folder"
                symbol: "folder.badge.plus"
                enabled: picker.hasListing
                onClicked: {
                    nameField.text = "";
                    naming.open();
                }
            }
        }
    }
    footer: DialogButtonBox {
        PlainButton { text: "Cancel"; Accessible.name: text; onClicked: sheet.reject() }
        PlainButton {
            id: chooseButton
            objectName: "folder-choose"
            text: "Choose"
            Accessible.name: text
            highlighted: true
            enabled: picker.hasListing
            onClicked: {
                sheet.chosen(picker.listingPath);
                sheet.accept();
            }
        }
    }

    SheetDialog {
        id: naming
        firstField: nameField
        defaultButton: createButton
        objectName: "new-folder-sheet"
        title: "New Folder"
        modal: true
        anchors.centerIn: parent
        width: 340
        function create() {
            naming.close();
            picker.createFolder(nameField.text);
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            PlainLabel {
                text: picker.newFolderHint
                wrapMode: Text.Wrap
                color: sheet.palette.placeholderText
                Layout.fillWidth: true
            }
            PlainTextField {
                id: nameField
                objectName: "new-folder-name"
                Layout.fillWidth: true
                placeholderText: "Name"
                Accessible.name: "Name"
            }
        }
        footer: DialogButtonBox {
            PlainButton { text: "Cancel"; Accessible.name: text; onClicked: naming.close() }
            PlainButton {
                id: createButton
                objectName: "new-folder-create"
                text: "Create"
                Accessible.name: text
                enabled: nameField.text !== ""
                onClicked: naming.create()
            }
        }
    }
}
