import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One Boolean host setting: a switch showing what the host stored, and the failure of the last
// change under it until a later one succeeds.
ColumnLayout {
    id: row
    property alias host: rowModel.host
    property alias setting: rowModel.setting
    property string label: rowModel.title
    property string flashing: ""
    readonly property HostSettingRowModel model: rowModel
    spacing: 4
    HostSettingRowModel { id: rowModel; objectName: row.setting + "-model" }
    RowLayout {
        Layout.fillWidth: true
        SettingHeader {
            flashing: row.flashing
            setting: rowModel.setting
            text: row.label
            name: rowModel.identifier + "-label"
            bold: false
            Layout.fillWidth: true
        }
        PlainSwitch {
            objectName: rowModel.identifier
            Accessible.name: row.label
            checked: rowModel.checked
            // The switch shows the stored value, so it moves once the host answers.
            onToggled: {
                rowModel.setChecked(checked);
                checked = Qt.binding(function() { return rowModel.checked });
            }
        }
    }
    HostSettingError { error: rowModel.error; Layout.fillWidth: true }
}
