import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One picker row of the schedule editor: the title, then a menu of {value, title} entries with
// `value` selected. A choice comes back through `chosen`; the menu then follows `value` again.
RowLayout {
    id: row
    property string title
    property string identifier
    property var choices: []
    property string value
    readonly property alias menu: box
    signal chosen(string value)
    spacing: 12

    PlainLabel {
        title: row.title
        Layout.fillWidth: true
    }
    PlainComboBox {
        id: box
        objectName: row.identifier
        Accessible.name: row.title
        Layout.preferredWidth: 240
        model: row.choices
        textRole: "title"
        valueRole: "value"
        currentIndex: box.count >= 0 ? box.indexOfValue(row.value) : -1
        onActivated: index => {
            row.chosen(box.valueAt(index));
            box.currentIndex = Qt.binding(() => box.count >= 0 ? box.indexOfValue(row.value) : -1);
        }
    }
}
