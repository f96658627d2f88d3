import QtQuick

// A setting's row: highlighted while search has just jumped to it, that is while `flashing`
// (the setting that flashes now) is its own.
Item {
    id: row
    required property string setting
    property string flashing: ""
    default property alias content: holder.data
    readonly property bool highlighted: flashing !== "" && flashing === setting
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Rectangle {
        objectName: "setting-highlight-" + row.setting
        anchors.fill: parent
        anchors.margins: -4
        radius: 6
        color: row.palette.highlight
        opacity: row.highlighted ? 0.2 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Item { id: holder; anchors.fill: parent }
}
