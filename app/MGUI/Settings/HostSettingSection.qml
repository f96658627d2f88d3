import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A host setting's toggle row and its footer; nothing at all until the host's settings load.
ColumnLayout {
    id: section
    property alias host: row.host
    property alias setting: row.setting
    property alias label: row.label
    property alias flashing: row.flashing
    visible: row.model.shown
    spacing: 4
    HostSettingRow { id: row; Layout.fillWidth: true }
    SettingFooter { text: row.model.footer; Layout.fillWidth: true }
}
