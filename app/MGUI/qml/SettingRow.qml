import QtQuick
import MossyGecko.Desktop 1.0

// A setting's row: flashes while search has just jumped to it.
Item {
    id: row
    required property AppModel appModel
    required property string setting
    default property alias content: holder.data
    readonly property bool highlighted: appModel.settingFlash.current === setting
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Rectangle {
        objectName: "setting-highlight-" + row.setting
        anchors.fill: parent
        anchors.margins: -4
        radius: 6
        color: palette.highlight
        opacity: row.highlighted ? 0.2 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Item { id: holder; anchors.fill: parent }
}
