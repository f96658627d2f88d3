import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A workspace's orchestrator role: what it looks after, its instructions, where it takes
// requests in and when its chat rolls over. Shown while the sidebar holds an editor; Save
// closes it only once the host took the role.
SheetDialog {
    id: root
    firstField: responsibilityField
    defaultButton: saveButton
    // Return in the instructions starts a new line.
    returnPressesDefault: !instructionsField.activeFocus
    objectName: "orchestrator-role-sheet"
    required property DesktopSidebarModel sidebar
    readonly property OrchestratorRoleSheetModel model: root.sidebar.orchestratorRoleEditor
    modal: true
    width: 460
    visible: root.model !== null
    title: root.model ? root.model.title : ""
    closePolicy: Popup.CloseOnEscape
    onRejected: root.sidebar.closeOrchestratorRoleEditor()

    // The content as the dialog's child, not its contentItem: ids inside a deferred contentItem
    // are not deferred with it.
    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        PlainLabel { text: root.model ? root.model.responsibilityLabel : ""; font.weight: Font.DemiBold }
        PlainTextField {
            id: responsibilityField
            objectName: "orchestrator-role-responsibility"
            Layout.fillWidth: true
            placeholderText: root.model ? root.model.responsibilityPromptLabel : ""
            Accessible.name: root.model ? root.model.responsibilityLabel : ""
            text: root.model ? root.model.responsibility : ""
            onTextEdited: root.model.responsibility = text
        }
        PlainLabel { title: root.model ? root.model.instructionsLabel : ""; font.weight: Font.DemiBold }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            PlainTextArea {
                id: instructionsField
                objectName: "orchestrator-role-instructions"
                background: Rectangle { color: palette.base; border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.2); radius: 4 }
                wrapMode: TextEdit.Wrap
                Accessible.name: root.model ? root.model.instructionsLabel : ""
                text: root.model ? root.model.instructions : ""
                onTextChanged: if (root.model && text !== root.model.instructions) root.model.instructions = text
            }
        }
        GridLayout {
            columns: 2
            columnSpacing: 10
            Layout.fillWidth: true
            PlainLabel { title: root.model ? root.model.intakeLabel : "" }
            PlainComboBox {
                objectName: "orchestrator-role-intake"
                Layout.fillWidth: true
                Accessible.name: root.model ? root.model.intakeLabel : ""
                model: root.model ? root.model.intakeChoices : []
                currentIndex: root.model ? root.model.intakeIndex : 0
                onActivated: (index) => root.model.intakeIndex = index
            }
            PlainLabel { title: root.model ? root.model.rolloverLabel : "" }
            SpinBox {
                objectName: "orchestrator-role-rollover"
                from: 0
                to: 2000000
                stepSize: 10000
                editable: true
                Accessible.name: root.model ? root.model.rolloverLabel : ""
                value: root.model ? root.model.rolloverAtTokens : 0
                onValueModified: root.model.rolloverAtTokens = value
            }
            PlainLabel { title: root.model ? root.model.rolloverModeLabel : "" }
            PlainComboBox {
                objectName: "orchestrator-role-mode"
                Layout.fillWidth: true
                Accessible.name: root.model ? root.model.rolloverModeLabel : ""
                model: root.model ? root.model.rolloverModes : []
                currentIndex: root.model ? root.model.rolloverModeIndex : 0
                onActivated: (index) => root.model.rolloverModeIndex = index
            }
        }
        PlainCheckBox {
            objectName: "orchestrator-role-archive"
            text: root.model ? root.model.archiveLabel : ""
            Accessible.name: text
            checked: root.model !== null && root.model.archivesPreviousChat
            onToggled: root.model.archivesPreviousChat = checked
        }
        PlainLabel {
            objectName: "orchestrator-role-error"
            visible: text !== ""
            text: root.model ? root.model.error : ""
            color: "#d70015"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtonBox {
        PlainButton {
            objectName: "orchestrator-role-cancel"
            text: root.model ? root.model.cancelLabel : ""
            Accessible.name: text
            onClicked: root.model.cancel()
        }
        PlainButton {
            id: saveButton
            objectName: "orchestrator-role-save"
            text: root.model ? root.model.saveTitle : ""
            Accessible.name: text
            enabled: root.model !== null && root.model.canSave
            onClicked: root.model.save()
        }
    }
}
