import QtQuick
import QtQuick.Layouts
import MossyGecko.UI

// Under a control whose answer waits for the next message.
RowLayout {
    id: caption
    property string nodeId
    objectName: "panel-waiting-" + nodeId
    spacing: 4
    Accessible.name: PanelWaitingTexts.caption
    Symbol { name: "clock"; size: 11; color: "orange" }
    Text { text: PanelWaitingTexts.caption; font.pixelSize: 11; color: "orange" }
}
