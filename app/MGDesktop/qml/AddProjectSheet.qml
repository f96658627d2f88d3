import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A folder on a host becomes a project; the main window then shows its main workspace.
Dialog {
    id: sheet
    objectName: "add-project-sheet"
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
        ComboBox {
            objectName: "add-project-host"
            Layout.fillWidth: true
            model: sheet.appModel.hosts.hosts
            textRole: "hostName"
            valueRole: "hostId"
            currentIndex: indexOfValue(sheet.model.hostId)
            onActivated: sheet.model.hostId = currentValue
        }
        TextField {
            objectName: "add-project-path"
            Layout.fillWidth: true
            placeholderText: "Folder on the host, such as /home/me/src/app"
            text: sheet.model.path
            onTextEdited: sheet.model.path = text
        }
        Label {
            objectName: "add-project-error"
            visible: sheet.model.error !== ""
            text: sheet.model.error
            color: "red"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    footer: DialogButtonBox {
        Button {
            text: "Cancel"
            onClicked: sheet.reject()
        }
        Button {
            objectName: "add-project-add"
            text: "Add Project"
            enabled: sheet.model.canAdd
            onClicked: sheet.model.addLater()
        }
    }
}
