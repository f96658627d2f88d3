import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A new branch of a project as a workspace, from a base branch, optionally with a chat in it.
SheetDialog {
    id: sheet
    objectName: "new-workspace-sheet"
    firstField: branchField
    defaultButton: createButton
    required property AppModel appModel
    title: "New Workspace"
    modal: true
    width: 460
    property NewWorkspaceModel model: NewWorkspaceModel {
        app: sheet.appModel
        onFinished: sheet.close()
    }
    // The main-window sheet for a host and project (either may be empty).
    function show(hostId, projectId) {
        var old = sheet.model;
        sheet.model = sheetModel.createObject(sheet);
        // A creation still running keeps its model; it selects the workspace when it ends.
        if (old && !old.isCreating) old.destroy();
        sheet.model.begin(hostId, projectId);
        sheet.open();
    }
    Component {
        id: sheetModel
        NewWorkspaceModel {
            app: sheet.appModel
            onFinished: sheet.close()
        }
    }

    GridLayout {
        anchors.fill: parent
        columns: 2
        columnSpacing: 12
        rowSpacing: 8
        PlainLabel { title: "Project" }
        PlainComboBox {
            objectName: "workspace-project-picker"
            Layout.fillWidth: true
            model: sheet.model.projectOptions
            textRole: "title"
            valueRole: "key"
            currentIndex: indexOfValue(sheet.model.projectKey)
            onActivated: sheet.model.projectKey = currentValue
        }
        PlainLabel { text: "Branch" }
        PlainTextField {
            id: branchField
            objectName: "workspace-branch-field"
            Layout.fillWidth: true
            placeholderText: "feature/my-change"
            text: sheet.model.branch
            onTextEdited: sheet.model.branch = text
        }
        BaseBranchPicker {
            Layout.columnSpan: 2
            Layout.fillWidth: true
            model: sheet.model.baseBranch
        }
        PlainLabel { title: "Start a chat with" }
        PlainComboBox {
            objectName: "workspace-agent-picker"
            Layout.fillWidth: true
            model: sheet.model.agentOptions
            textRole: "name"
            valueRole: "id"
            currentIndex: indexOfValue(sheet.model.agentId)
            onActivated: sheet.model.agentId = currentValue
        }
        PlainLabel {
            objectName: "new-workspace-error"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            visible: sheet.model.error !== ""
            text: sheet.model.error
            color: "red"
            wrapMode: Text.Wrap
        }
    }
    footer: DialogButtonBox {
        PlainButton {
            objectName: "new-workspace-cancel"
            text: "Cancel"
            onClicked: sheet.reject()
        }
        PlainButton {
            id: createButton
            objectName: "create-workspace-confirm"
            text: "Create"
            enabled: sheet.model.canCreate
            onClicked: sheet.model.createLater()
        }
    }
}
