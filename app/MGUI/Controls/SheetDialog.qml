import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A sheet or dialog the keyboard can work (its title plain, as it may name outside things): its
// first field takes the keys when it opens, Return presses its default button and Escape
// cancels.
PlainDialog {
    id: sheet
    // What takes the keys on opening; the sheet itself when none is named.
    property Item firstField: null
    // What Return presses; the standard OK button when none is named.
    property Item defaultButton: null
    // Off while a field of the sheet takes Return for itself.
    property bool returnPressesDefault: true
    focus: true

    function pressDefault() {
        const button = sheet.defaultButton || sheet.standardButton(Dialog.Ok);
        if (button && button.visible && button.enabled) button.clicked();
    }
    onOpened: {
        if (sheet.firstField && sheet.firstField.visible) sheet.firstField.forceActiveFocus(Qt.PopupFocusReason);
        else sheet.contentItem.forceActiveFocus(Qt.PopupFocusReason);
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && sheet.activeFocus && sheet.returnPressesDefault
        onActivated: sheet.pressDefault()
    }
}
