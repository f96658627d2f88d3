import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A settings section's header or a toggle's label, highlighted while search flashes its setting.
SettingRow {
    id: header
    property alias text: label.text
    property alias name: label.objectName
    property bool bold: true
    implicitHeight: label.implicitHeight
    implicitWidth: label.implicitWidth
    PlainLabel { id: label; font.bold: header.bold }
}
