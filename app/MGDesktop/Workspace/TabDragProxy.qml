import QtQuick
import QtQuick.Controls
import MossyGecko.Desktop
import MossyGecko.UI

// The chip being dragged: one proxy over the whole screen that every tab bar and pane sees.
Rectangle {
    id: proxy
    objectName: "tab-drag-proxy"
    required property WorkspaceScreenModel screenModel
    property string title: ""
    visible: Drag.active
    width: proxyLabel.width + 24
    height: 28
    radius: 14
    color: palette.highlight
    opacity: 0.85
    Drag.keys: ["orvel.mossy.gecko.workspace-tab"]
    Drag.hotSpot.x: 12
    Drag.hotSpot.y: 14

    function begin(tabId, title, item, x, y) {
        proxy.screenModel.beginDrag(tabId);
        proxy.title = title;
        move(item, x, y);
        proxy.Drag.active = true;
    }
    function move(item, x, y) {
        const p = item.mapToItem(proxy.parent, x, y);
        proxy.x = p.x - proxy.Drag.hotSpot.x;
        proxy.y = p.y - proxy.Drag.hotSpot.y;
    }
    function end() {
        proxy.Drag.drop();
        proxy.Drag.active = false;
    }

    PlainLabel {
        id: proxyLabel
        anchors.centerIn: parent
        title: proxy.title
        // As its chip: a long title is cut.
        width: Math.min(implicitWidth, 180)
        color: proxy.palette.highlightedText
    }
}
