import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A workspace's orchestrator role, as a small badge: the orchestrator's mark, moving, and its
// summary ("Orchestrator", or "Orchestrator: " and its responsibility) in a callout while the
// pointer is over it. It takes no clicks.
Item {
    id: badge
    required property string summary
    property bool reduceMotion: false
    objectName: "orchestrator-role-badge"
    implicitWidth: mark.implicitWidth
    implicitHeight: mark.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: summary
    StateIconView {
        id: mark
        objectName: "orchestrator-role-badge-mark"
        anchors.centerIn: parent
        symbol: "crown.fill"
        color: "#ffab00"
        animated: true
        reduceMotion: badge.reduceMotion
        size: 12
        Accessible.ignored: true
    }
    HoverLabel { text: badge.summary }
}
