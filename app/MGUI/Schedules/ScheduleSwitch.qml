import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A switch row of the schedule editor: shows `on`, reports a flip through `switched`.
RowLayout {
    id: row
    property string title
    property string identifier
    property bool on
    signal switched(bool on)
    spacing: 12

    PlainLabel {
        text: row.title
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    PlainSwitch {
        id: control
        objectName: row.identifier
        Accessible.name: row.title
        checked: row.on
        onToggled: {
            row.switched(control.checked);
            control.checked = Qt.binding(() => row.on);
        }
    }
}
