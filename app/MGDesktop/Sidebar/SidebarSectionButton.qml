import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One section button: its symbol, and as its form allows its title and its shortcut's keys,
// then its badge. Selected while its section shows. `section` is its row of the sections model.
Button {
    id: button
    required property var section
    property DesktopSidebarModel sidebar: null
    // {name, title, shortcut}: which parts this form shows.
    property var layout: ({ name: "iconOnly", title: false, shortcut: false })
    // A copy that only measures its form's width.
    property bool measuring: false
    objectName: "sidebar-" + section.id + (measuring ? "-measure" : "")
    // Clicked, it shows its section: the keys go on to where that section types.
    readonly property bool givesKeysHome: true
    flat: !section.selected
    highlighted: section.selected
    leftPadding: layout.name === "compact" ? 4 : 8
    rightPadding: leftPadding
    // As wide as what it shows, so that the forms measure what they hold.
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    Accessible.name: section.title
    Accessible.description: [section.statesLabel, section.badgeSummary].filter(t => t !== "").join(", ")
    HoverLabel { text: button.section.help; active: !button.measuring }
    onClicked: if (button.sidebar) button.sidebar.showSection(section.id)
    contentItem: RowLayout {
        spacing: 5
        Item { Layout.fillWidth: true }
        // In the compact form a section with activity shows its states in place of its symbol.
        Symbol {
            visible: button.layout.name !== "compact" || button.section.states.length === 0
            name: button.section.symbol
            size: 15
            color: button.palette.buttonText
        }
        PlainLabel {
            objectName: button.measuring ? "" : "sidebar-" + button.section.id + "-title"
            visible: button.layout.title
            title: button.section.title
        }
        ShortcutHint {
            objectName: button.measuring ? "" : "sidebar-" + button.section.id + "-shortcut"
            visible: button.layout.shortcut
            shortcut: button.section.shortcut
        }
        // A measuring copy takes only its square: it never cycles or draws.
        StateIconStack {
            objectName: button.measuring ? "" : "sidebar-" + button.section.id + "-states"
            visible: button.section.states.length > 0
            states: button.measuring ? [] : button.section.states
            label: button.section.statesLabel
            glyphSize: 13
        }
        Symbol {
            objectName: button.measuring ? "" : "sidebar-" + button.section.id + "-attention"
            visible: button.section.attention
            name: "exclamationmark.triangle.fill"
            size: 14
            color: "#ff9f0a"
            Accessible.name: button.section.badgeSummary
        }
        Rectangle {
            objectName: button.measuring ? "" : "sidebar-" + button.section.id + "-badge"
            visible: button.section.badge !== "" && !button.section.attention
            radius: height / 2
            color: "#ff3b30"
            implicitWidth: Math.max(16, button.section.badge.length * 7 + 8)
            implicitHeight: 16
            PlainLabel { anchors.centerIn: parent; title: button.section.badge; color: "white"; font.pixelSize: 10; font.weight: Font.DemiBold }
        }
        Item { Layout.fillWidth: true }
    }
}
