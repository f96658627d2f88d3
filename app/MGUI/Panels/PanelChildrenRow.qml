import QtQuick
import MossyGecko.UI

// Node views all side by side when they fit the width, else all under one another: a row
// node's children and a list item's actions. Each child keeps its view by its key while the
// record changes (its focus, what is typed in it, a press on its way); only its data changes.
Grid {
    id: across
    // The children's drawings, each with its "key".
    property var members: []
    property AgentPanelController controller: null
    property PanelNodesModel nodes: null
    readonly property bool sideBySide: fit.sideBySide
    // Side by side, the width the children take.
    readonly property real naturalWidth: fit.needed
    columns: sideBySide ? Math.max(1, parts.count) : 1
    spacing: fit.spacing
    verticalItemAlignment: Grid.AlignVCenter
    FontMetrics { id: lineMetrics }
    PanelRowFit { id: fit; available: across.width }
    // What a child would take alone: its own width; for text its first line, up to the
    // flexible width; for the kinds that take what they are given, the flexible width.
    function ideal(kind, shown) {
        if (kind === "text")
            return Math.min(fit.flexibleWidth, Math.ceil(lineMetrics.advanceWidth(shown ? shown.firstLine : "")) + 2);
        if (kind === "button" || kind === "link" || kind === "toggle" || kind === "picker" || kind === "heading" || kind === "row") {
            if (!shown) return 0;
            return Math.min(shown.naturalWidth !== undefined ? shown.naturalWidth : shown.implicitWidth, across.width);
        }
        return fit.flexibleWidth;
    }
    function refresh() {
        const out = [];
        for (let i = 0; i < parts.count; ++i) {
            const c = parts.itemAt(i);
            out.push(c ? c.ideal : 0);
        }
        fit.ideals = out;
    }
    Repeater {
        id: parts
        model: KeyedRows { items: across.members; key: "key" }
        onItemAdded: across.refresh()
        onItemRemoved: across.refresh()
        Item {
            id: part
            required property var item
            // The element's own drawn item; untyped, as the loaded view cannot be named here.
            readonly property var loaded: element.item
            readonly property var shown: loaded ? loaded.item : null
            readonly property real ideal: across.ideal(item.kind, item.kind === "text" ? item : shown)
            onIdealChanged: across.refresh()
            width: across.sideBySide ? ideal : across.width
            height: element.height
            // By address: the element view holds rows of its own.
            Loader {
                id: element
                width: parent.width
                Component.onCompleted: setSource("PanelElementView.qml",
                                                 { fields: part.item, controller: across.controller, nodes: across.nodes })
            }
            onItemChanged: if (element.item) element.item.fields = item
        }
    }
}
