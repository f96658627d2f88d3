import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The pre-run check: on or off, its command and timeout, a test run on the host and its report.
ScheduleFormSection {
    id: section
    required property ScheduleEditorModel model
    readonly property var texts: section.model.texts
    readonly property var shownReport: section.model.checkReport
    header: section.texts.check
    footer: section.model.checkEnabled ? section.texts.checkFootnote : ""

    ScheduleSwitch {
        Layout.fillWidth: true
        title: section.texts.checkToggle
        identifier: "schedule-check-toggle"
        on: section.model.checkEnabled
        onSwitched: on => section.model.checkEnabled = on
    }
    ColumnLayout {
        visible: section.model.checkEnabled
        Layout.fillWidth: true
        spacing: 8
        // The command grows to 8 lines, then scrolls.
        LabeledTextArea {
            Layout.fillWidth: true
            title: section.texts.checkCommand
            identifier: "schedule-check-command"
            prompt: section.texts.checkCommandPrompt
            isCode: true
            minLines: 3
            maxLines: 8
            text: section.model.checkCommand
            onEdited: (text) => { if (text !== section.model.checkCommand) section.model.checkCommand = text; }
        }
        ScheduleStepper {
            objectName: "schedule-check-timeout"
            Layout.fillWidth: true
            title: section.texts.checkTimeout
            valueText: section.model.checkTimeoutText
            increaseText: section.texts.increase
            decreaseText: section.texts.decrease
            onStep: by => section.model.stepCheckTimeout(by)
        }
        Button {
            objectName: "schedule-check-test"
            Accessible.name: section.texts.testCheck
            enabled: section.model.canTestCheck
            onClicked: section.model.startCheckTest()
            contentItem: Row {
                spacing: 6
                PlainLabel { anchors.verticalCenter: parent.verticalCenter; title: section.texts.testCheck }
                Spinner {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: section.model.isTestingCheck
                    running: visible
                    width: 16
                    height: 16
                }
            }
        }
        ScheduleCheckReportView {
            visible: section.shownReport.summary !== undefined
            Layout.fillWidth: true
            report: section.shownReport
            texts: section.texts
        }
    }
}
