import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The days of a schedule, Monday first: a round button per day, filled while the day is on.
Row {
    id: toggles
    required property ScheduleEditorModel model
    spacing: 4

    Repeater {
        model: toggles.model.weekdayToggles
        delegate: AbstractButton {
            id: day
            required property var modelData
            required property int index
            readonly property bool on: toggles.model.weekdaysOn[day.index] === true
            objectName: day.modelData.objectName
            width: 28
            height: 28
            Accessible.name: day.modelData.shortName
            Accessible.description: day.on ? toggles.model.texts.dayOn : toggles.model.texts.dayOff
            Accessible.checkable: true
            Accessible.checked: day.on
            onClicked: toggles.model.toggle(day.modelData.day)
            background: Rectangle {
                radius: 14
                color: day.on ? toggles.palette.highlight : Qt.alpha(toggles.palette.placeholderText, 0.15)
            }
            contentItem: PlainLabel {
                title: day.modelData.initial
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: day.on ? "white" : toggles.palette.text
            }
        }
    }
}
