import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A host has an update to install: the update symbol in the tint colour, its label
// ("Update available: 1.2.3") on hover.
Symbol {
    id: badge
    objectName: "hostUpdateBadge"
    property string label: ""
    visible: label !== ""
    name: "arrow.down.circle"
    size: 12
    color: palette.highlight
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    HoverLabel { text: badge.label }
}
