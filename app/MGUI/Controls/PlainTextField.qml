import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A text field whose hint may come from outside (a panel's or a question's placeholder): the
// style draws the hint with a Text that reads tags as rich text, so it is made plain here.
TextField {
    id: control
    Component.onCompleted: PlainTexts.plainHints(control)
}
