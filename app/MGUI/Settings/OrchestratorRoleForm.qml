import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A workspace's orchestrator role: responsibility, instructions, where requests go and the
// context rollover. It edits the model only; the presenting sheet saves.
ColumnLayout {
    id: form
    required property OrchestratorRoleFormModel model
    objectName: "orchestrator-role-sheet"
    // What a presenting sheet focuses first, and whether a text area takes Return for a new line.
    readonly property Item firstField: responsibilityArea.textField
    readonly property bool editsText: responsibilityArea.textField.activeFocus || instructionsArea.textField.activeFocus
    spacing: 10

    LabeledTextArea {
        id: responsibilityArea
        title: form.model.texts.responsibility
        text: form.model.responsibility
        prompt: form.model.texts.responsibilityPrompt
        minLines: 2
        maxLines: 4
        identifier: "orchestrator-responsibility-field"
        onEdited: function(text) { form.model.responsibility = text }
        Layout.fillWidth: true
    }
    SettingFooter { objectName: "orchestrator-responsibility-footer"; text: form.model.texts.footnote; Layout.fillWidth: true }
    LabeledTextArea {
        id: instructionsArea
        title: form.model.texts.instructions
        text: form.model.instructions
        prompt: form.model.texts.instructionsPrompt
        minLines: 3
        maxLines: 8
        identifier: "orchestrator-instructions-field"
        onEdited: function(text) { form.model.instructions = text }
        Layout.fillWidth: true
    }
    SettingFooter { objectName: "orchestrator-instructions-footer"; text: form.model.texts.instructionsFootnote; Layout.fillWidth: true }

    PlainLabel { title: form.model.texts.intake; font.bold: true }
    IntakeRow { intake: "inbox"; name: "orchestrator-intake-inbox"; title: form.model.texts.inboxChat; hint: form.model.texts.inboxHint; symbol: "tray" }
    IntakeRow { intake: "mostRecent"; name: "orchestrator-intake-recent"; title: form.model.texts.mostRecentChat; hint: form.model.texts.mostRecentHint; symbol: "clock.arrow.circlepath" }
    PlainLabel { visible: form.model.chats.length > 0; title: form.model.texts.workspaceChats; font.bold: true }
    Repeater {
        model: form.model.chats
        delegate: IntakeRow {
            required property var modelData
            intake: modelData.intake
            name: "orchestrator-intake-chat-" + modelData.title
            title: modelData.title
            states: modelData.states
            statesLabel: modelData.statesLabel
        }
    }

    PlainLabel { title: form.model.texts.rollover; font.bold: true }
    RowLayout {
        PlainLabel { objectName: "orchestrator-rollover-threshold"; title: form.model.thresholdText; Layout.fillWidth: true }
        PlainButton { objectName: "orchestrator-rollover-lower"; text: "\u2212"; Accessible.name: "Lower the threshold"; enabled: form.model.canLower; onClicked: form.model.step(-1) }
        PlainButton { objectName: "orchestrator-rollover-raise"; text: "+"; Accessible.name: "Raise the threshold"; enabled: form.model.canRaise; onClicked: form.model.step(1) }
    }
    RowLayout {
        PlainLabel { title: form.model.texts.rolloverMode; Layout.fillWidth: true }
        PlainComboBox {
            objectName: "orchestrator-rollover-mode"
            Layout.preferredWidth: 240
            Accessible.name: form.model.texts.rolloverMode
            model: form.model.modes
            currentIndex: form.model.modeIndex
            onActivated: function(index) {
                form.model.modeIndex = index;
                currentIndex = Qt.binding(function() { return form.model.modeIndex });
            }
        }
    }
    PlainSwitch {
        objectName: "orchestrator-archive-previous"
        visible: form.model.showsArchive
        text: form.model.texts.archivePrevious
        Accessible.name: text
        checked: form.model.archivesPreviousChat
        onToggled: form.model.archivesPreviousChat = checked
    }
    SettingFooter { objectName: "orchestrator-rollover-footer"; text: form.model.texts.rolloverFootnote; Layout.fillWidth: true }
    HostSettingError { error: form.model.error; Layout.fillWidth: true }

    component IntakeRow: ItemDelegate {
        id: row
        property string intake
        property string name
        property string title
        property string hint
        property string symbol
        // A chat's row shows the chat's states in place of a symbol.
        property var states: []
        property string statesLabel
        readonly property bool chosen: form.model.intake === intake
        objectName: name
        Accessible.name: title
        Accessible.role: Accessible.Button
        Accessible.selected: chosen
        Layout.fillWidth: true
        onClicked: form.model.choose(row.intake)
        contentItem: RowLayout {
            spacing: 8
            Symbol { visible: row.states.length === 0; name: row.symbol; size: 14; color: palette.text }
            StateIconStack { visible: row.states.length > 0; states: row.states; label: row.statesLabel; glyphSize: 16 }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                PlainLabel { title: row.title; elide: Text.ElideRight; Layout.fillWidth: true }
                PlainLabel { objectName: row.name + "-hint"; visible: row.hint !== ""; title: row.hint; font.pixelSize: 11; opacity: 0.7 }
            }
            Symbol { objectName: row.name + "-check"; visible: row.chosen; name: "checkmark"; size: 12; color: palette.highlight }
        }
    }
}
