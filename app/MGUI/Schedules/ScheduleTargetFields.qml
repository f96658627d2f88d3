import QtQuick
import QtQuick.Layouts
import MossyGecko.UI

// Where the runs start: "Runs in" for a git project, then the base branch of a new worktree or
// the workspace. The model loads the branches while a new worktree is chosen.
ColumnLayout {
    id: fields
    required property ScheduleEditorModel model
    readonly property var texts: fields.model.texts
    spacing: 8

    SchedulePicker {
        visible: fields.model.canTargetNewWorktree
        Layout.fillWidth: true
        title: fields.texts.runsIn
        identifier: "schedule-target-picker"
        choices: fields.model.targetChoices
        value: fields.model.targetKind
        onChosen: v => fields.model.targetKind = v
    }
    SchedulePicker {
        visible: fields.model.targetKind === "newWorktree"
        Layout.fillWidth: true
        title: fields.texts.basedOn
        identifier: "schedule-base-branch-picker"
        choices: fields.model.branchChoices
        value: fields.model.baseRef
        onChosen: v => fields.model.baseRef = v
    }
    SchedulePicker {
        visible: fields.model.targetKind !== "newWorktree"
        Layout.fillWidth: true
        title: fields.texts.workspace
        identifier: "schedule-workspace-picker"
        choices: fields.model.workspaceChoices
        value: fields.model.workspaceId
        onChosen: v => fields.model.workspaceId = v
    }
}
