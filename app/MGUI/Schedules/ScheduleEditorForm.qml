import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The whole draft of a schedule in one form: name, prompt, where, agent, when, check and runs,
// then the draft's first problem and the last failure. The screen that shows the form supplies
// the prompt editor (given the draft as `editor`) and the save and cancel actions.
ColumnLayout {
    id: form
    objectName: "schedule-editor-form"
    required property ScheduleEditorModel model
    property Component promptEditor: null
    readonly property var texts: form.model.texts
    spacing: 16

    // The field the keys go to as the form opens.
    readonly property Item firstField: nameField

    Component.onCompleted: form.model.activate()

    ScheduleFormSection {
        Layout.fillWidth: true
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainLabel { title: form.texts.name }
            PlainTextField {
                id: nameField
                objectName: "schedule-name-field"
                Accessible.name: form.texts.name
                Layout.fillWidth: true
                placeholderText: form.texts.namePrompt
                text: form.model.name
                onTextEdited: form.model.name = text
            }
        }
        ScheduleSwitch {
            Layout.fillWidth: true
            title: form.texts.enabled
            identifier: "schedule-enabled-toggle"
            on: form.model.enabled
            onSwitched: on => form.model.enabled = on
        }
    }

    ScheduleFormSection {
        Layout.fillWidth: true
        header: form.texts.prompt
        Loader {
            id: promptLoader
            objectName: "schedule-prompt-section"
            Layout.fillWidth: true
            sourceComponent: form.promptEditor
            onLoaded: item.editor = form.model
        }
        // Another host means another composer: the editor is built anew on it.
        Connections {
            target: form.model
            function onComposerChanged() {
                promptLoader.active = false;
                promptLoader.active = true;
            }
        }
    }

    ScheduleFormSection {
        Layout.fillWidth: true
        header: form.texts.where
        SchedulePicker {
            visible: form.model.showsHostPicker
            Layout.fillWidth: true
            title: form.texts.host
            identifier: "schedule-host-picker"
            choices: form.model.hostChoices
            value: form.model.hostId
            onChosen: v => form.model.hostId = v
        }
        SchedulePicker {
            Layout.fillWidth: true
            title: form.texts.project
            identifier: "schedule-project-picker"
            choices: form.model.projectChoices
            value: form.model.projectId
            onChosen: v => form.model.projectId = v
        }
        ScheduleTargetFields {
            Layout.fillWidth: true
            model: form.model
        }
    }

    ScheduleFormSection {
        Layout.fillWidth: true
        header: form.texts.agentSection
        SchedulePicker {
            Layout.fillWidth: true
            title: form.texts.agent
            identifier: "schedule-agent-picker"
            choices: form.model.agentChoices
            value: form.model.agentId
            onChosen: v => form.model.agentId = v
        }
        SchedulePicker {
            visible: form.model.showsAccountPicker
            Layout.fillWidth: true
            title: form.texts.account
            identifier: "schedule-account-picker"
            choices: form.model.accountChoices
            value: form.model.accountId
            onChosen: v => form.model.accountId = v
        }
        Repeater {
            model: form.model.configPickers
            delegate: SchedulePicker {
                id: option
                required property var modelData
                Layout.fillWidth: true
                title: option.modelData.name
                identifier: option.modelData.objectName
                choices: option.modelData.choices
                value: option.modelData.choices[option.modelData.index].value
                onChosen: v => form.model.chooseConfig(option.modelData.id, option.menu.indexOfValue(v))
            }
        }
    }

    ScheduleFormSection {
        Layout.fillWidth: true
        header: form.texts.when
        ScheduleFrequencyFields {
            Layout.fillWidth: true
            model: form.model
        }
    }

    ScheduleCheckSection {
        Layout.fillWidth: true
        model: form.model
    }

    ScheduleFormSection {
        Layout.fillWidth: true
        footer: form.texts.runsFootnote
        SchedulePicker {
            Layout.fillWidth: true
            title: form.texts.newRuns
            identifier: "schedule-new-runs-picker"
            choices: form.model.newRunsChoices
            value: form.model.newRuns
            onChosen: v => form.model.newRuns = v
        }
        ScheduleStepper {
            objectName: "schedule-keep-runs-stepper"
            Layout.fillWidth: true
            title: form.texts.keepRuns
            valueText: form.model.keepRunsText
            increaseText: form.texts.increase
            decreaseText: form.texts.decrease
            onStep: by => form.model.stepKeepRuns(by)
        }
    }

    PlainLabel {
        objectName: "schedule-problem"
        visible: form.model.problem !== ""
        text: form.model.problem
        wrapMode: Text.Wrap
        opacity: 0.7
        Layout.fillWidth: true
    }
    PlainLabel {
        objectName: "schedule-editor-error"
        visible: form.model.error !== ""
        text: form.model.error
        wrapMode: Text.Wrap
        color: "red"
        Layout.fillWidth: true
    }
}
