import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Under a control whose event the host holds for the owner chat.
Row {
    id: caption
    property string nodeId: ""
    property string text: ""
    objectName: "panel-waiting-" + nodeId
    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: caption.text
    Symbol { name: "clock"; size: 11; color: "#ff9500"; anchors.verticalCenter: parent.verticalCenter }
    PlainLabel { title: caption.text; font.pixelSize: 11; color: "#ff9500" }
}
