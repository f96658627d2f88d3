import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One section button: its symbol, and as its form allows its title and its shortcut's keys,
// then its badge. Selected while its section shows.
Button {
    id: button
    required property var modelData
    property DesktopSidebarModel sidebar: null
    // {name, title, shortcut}: which parts this form shows.
    property var layout: ({ name: "iconOnly", title: false, shortcut: false })
    // A copy that only measures its form's width.
    property bool measuring: false
    objectName: measuring ? "" : "sidebar-" + modelData.id
    flat: !modelData.selected
    highlighted: modelData.selected
    leftPadding: layout.name === "compact" ? 4 : 8
    rightPadding: leftPadding
    // As wide as what it shows, so that the forms measure what they hold.
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    Accessible.name: modelData.title
    Accessible.description: [modelData.statesLabel, modelData.badgeSummary].filter(t => t !== "").join(", ")
    HoverLabel { text: button.modelData.help; active: !button.measuring }
    onClicked: if (button.sidebar) button.sidebar.showSection(modelData.id)
    contentItem: RowLayout {
        spacing: 5
        Item { Layout.fillWidth: true }
        // In the compact form a section with activity shows its states in place of its symbol.
        Symbol {
            visible: button.layout.name !== "compact" || button.modelData.states.length === 0
            name: button.modelData.symbol
            size: 15
            color: button.palette.buttonText
        }
        PlainLabel {
            objectName: button.measuring ? "" : "sidebar-" + button.modelData.id + "-title"
            visible: button.layout.title
            title: button.modelData.title
        }
        ShortcutHint {
            objectName: button.measuring ? "" : "sidebar-" + button.modelData.id + "-shortcut"
            visible: button.layout.shortcut
            shortcut: button.modelData.shortcut
        }
        StateIconStack {
            objectName: button.measuring ? "" : "sidebar-" + button.modelData.id + "-states"
            visible: button.modelData.states.length > 0
            states: button.modelData.states
            label: button.modelData.statesLabel
            glyphSize: 13
        }
        Symbol {
            objectName: button.measuring ? "" : "sidebar-" + button.modelData.id + "-attention"
            visible: button.modelData.attention
            name: "exclamationmark.triangle.fill"
            size: 14
            color: "#ff9f0a"
            Accessible.name: button.modelData.badgeSummary
        }
        Rectangle {
            objectName: button.measuring ? "" : "sidebar-" + button.modelData.id + "-badge"
            visible: button.modelData.badge !== "" && !button.modelData.attention
            radius: height / 2
            color: "#ff3b30"
            implicitWidth: Math.max(16, button.modelData.badge.length * 7 + 8)
            implicitHeight: 16
            PlainLabel { anchors.centerIn: parent; title: button.modelData.badge; color: "white"; font.pixelSize: 10; font.weight: Font.DemiBold }
        }
        Item { Layout.fillWidth: true }
    }
}
