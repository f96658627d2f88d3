import QtQuick
import QtQuick.Controls

// A section's pages: with a stack of its own it pushes further pages itself; inside a screen
// that has one (`ownsStack` false) it shows its root alone and the outer stack takes the pushes.
Item {
    id: section
    property bool ownsStack: true
    property Component root
    readonly property int depth: ownsStack ? stack.depth : 0
    function push(page) { if (section.ownsStack) stack.push(page); }
    function popToRoot() { if (section.ownsStack) stack.pop(null); }
    StackView {
        id: stack
        anchors.fill: parent
        visible: section.ownsStack
        initialItem: section.ownsStack ? section.root : null
    }
    Loader {
        anchors.fill: parent
        active: !section.ownsStack
        sourceComponent: section.root
    }
}
