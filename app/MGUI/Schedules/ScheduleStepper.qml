import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A stepper row of the schedule editor: the title, the value in monospaced digits and the two
// step buttons; the model decides the step and the range.
RowLayout {
    id: row
    property string title
    property string valueText
    property string decreaseText: "Decrease"
    property string increaseText: "Increase"
    signal step(int by)
    spacing: 8
    Accessible.name: row.title

    PlainLabel {
        title: row.title
        Layout.fillWidth: true
    }
    PlainLabel {
        objectName: row.objectName + "-value"
        visible: row.valueText !== ""
        title: row.valueText
        font.family: "monospace"
        opacity: 0.6
    }
    PlainToolButton {
        objectName: row.objectName + "-decrement"
        text: "\u2212"
        Accessible.name: row.decreaseText
        onClicked: row.step(-1)
    }
    PlainToolButton {
        objectName: row.objectName + "-increment"
        text: "+"
        Accessible.name: row.increaseText
        onClicked: row.step(1)
    }
}
