import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A combo box whose choices may come from outside: the shown choice is a text field (plain by
// nature) and the opened list's rows are plain-text delegates, never the IconLabel rows that read
// tags as rich text.
ComboBox {
    id: control
    Accessible.name: displayText
    delegate: PlainItemDelegate {
        required property var model
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole] : model[control.textRole]) ?? ""
                               : model.modelData ?? ""
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
