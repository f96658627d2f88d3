import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The choice of a host's Claude login; `selection` is the account id, "" for the main login.
PlainComboBox {
    id: picker
    property alias host: choices.host
    property alias selection: choices.selection
    property string title: "Account"
    Accessible.name: title
    ClaudeAccountPickerModel { id: choices }
    model: choices.titles
    currentIndex: choices.selectedIndex
    onActivated: function(index) {
        choices.select(index);
        currentIndex = Qt.binding(function() { return choices.selectedIndex });
    }
}
