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
    // Elided at the width its row gives it, so the controls beside it keep their place.
    PlainLabel { id: label; width: header.width; font.bold: header.bold }
}
