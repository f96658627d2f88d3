import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// When the runs start: daily at a time, or at an interval, optionally only between two times;
// the days for daily runs and for a window.
ColumnLayout {
    id: fields
    required property ScheduleEditorModel model
    readonly property var texts: fields.model.texts
    readonly property var times: fields.model.times
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        PlainLabel { title: fields.texts.runs; Layout.fillWidth: true }
        Row {
            objectName: "schedule-frequency-picker"
            Accessible.name: fields.texts.runs
            Repeater {
                model: fields.model.frequencyChoices
                delegate: PlainButton {
                    id: segment
                    required property var modelData
                    objectName: "schedule-frequency-" + segment.modelData.value
                    text: segment.modelData.title
                    Accessible.name: segment.modelData.title
                    checkable: true
                    checked: fields.model.frequencyKind === segment.modelData.value
                    highlighted: segment.checked
                    onClicked: {
                        fields.model.frequencyKind = segment.modelData.value;
                        segment.checked = Qt.binding(() => fields.model.frequencyKind === segment.modelData.value);
                    }
                }
            }
        }
    }
    ScheduleTimePicker {
        objectName: "schedule-time-picker"
        visible: fields.model.frequencyKind === "daily"
        Layout.fillWidth: true
        title: fields.texts.at
        hourText: fields.texts.hour
        minuteText: fields.texts.minute
        hour: fields.times.daily.hour
        minute: fields.times.daily.minute
        onPicked: (h, m) => fields.model.setTime("daily", h, m)
    }
    ColumnLayout {
        visible: fields.model.frequencyKind === "every"
        Layout.fillWidth: true
        spacing: 8
        ScheduleStepper {
            objectName: "schedule-interval-stepper"
            Layout.fillWidth: true
            title: fields.model.intervalLabel
            increaseText: fields.texts.increase
            decreaseText: fields.texts.decrease
            onStep: by => fields.model.stepInterval(by)
        }
        SchedulePicker {
            Layout.fillWidth: true
            title: fields.texts.unit
            identifier: "schedule-interval-unit"
            choices: fields.model.unitChoices
            value: fields.model.intervalUnit
            onChosen: v => fields.model.intervalUnit = v
        }
        ScheduleSwitch {
            Layout.fillWidth: true
            title: fields.texts.onlyBetween
            identifier: "schedule-window-toggle"
            on: fields.model.limitsToWindow
            onSwitched: on => fields.model.limitsToWindow = on
        }
        ScheduleTimePicker {
            objectName: "schedule-window-from"
            visible: fields.model.limitsToWindow
            Layout.fillWidth: true
            title: fields.texts.from
            hourText: fields.texts.hour
            minuteText: fields.texts.minute
            hour: fields.times.windowStart.hour
            minute: fields.times.windowStart.minute
            onPicked: (h, m) => fields.model.setTime("windowStart", h, m)
        }
        ScheduleTimePicker {
            objectName: "schedule-window-to"
            visible: fields.model.limitsToWindow
            Layout.fillWidth: true
            title: fields.texts.to
            hourText: fields.texts.hour
            minuteText: fields.texts.minute
            hour: fields.times.windowEnd.hour
            minute: fields.times.windowEnd.minute
            onPicked: (h, m) => fields.model.setTime("windowEnd", h, m)
        }
    }
    RowLayout {
        objectName: "schedule-weekdays"
        visible: fields.model.picksWeekdays
        Layout.fillWidth: true
        spacing: 12
        PlainLabel { title: fields.texts.on; Layout.fillWidth: true }
        WeekdayToggles { model: fields.model }
    }
}
