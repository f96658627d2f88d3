import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A workspace's orchestrator role, as a small badge: "Orchestrator", or "Orchestrator: " and its
// responsibility.
Row {
    id: badge
    required property string summary
    objectName: "orchestrator-role-badge"
    spacing: 3
    Accessible.name: summary
    StateIconView { symbol: "crown.fill"; color: "#d9a400"; animated: true; size: 11; anchors.verticalCenter: parent.verticalCenter }
    PlainLabel { title: badge.summary; font.pixelSize: 11; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter }
}
