import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A time of day in the schedule editor: hours and minutes, 24-hour, two digits each.
RowLayout {
    id: row
    property string title
    property int hour
    property int minute
    property string hourText: "Hour"
    property string minuteText: "Minute"
    signal picked(int hour, int minute)
    spacing: 4
    Accessible.name: row.title

    PlainLabel {
        title: row.title
        Layout.fillWidth: true
    }
    SpinBox {
        id: hours
        objectName: row.objectName + "-hour"
        Layout.preferredWidth: 110
        Accessible.name: row.hourText
        from: 0
        to: 23
        editable: true
        value: row.hour
        textFromValue: (v, locale) => String(v).padStart(2, "0")
        onValueModified: {
            row.picked(hours.value, row.minute);
            hours.value = Qt.binding(() => row.hour);
        }
    }
    PlainLabel { title: ":" }
    SpinBox {
        id: minutes
        objectName: row.objectName + "-minute"
        Layout.preferredWidth: 110
        Accessible.name: row.minuteText
        from: 0
        to: 59
        editable: true
        value: row.minute
        textFromValue: (v, locale) => String(v).padStart(2, "0")
        onValueModified: {
            row.picked(row.hour, minutes.value);
            minutes.value = Qt.binding(() => row.minute);
        }
    }
}
