import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The composer's button that names the chat's model or mode; it opens the settings panel in a
// popover. Nothing shows for a chat without modes or options.
Item {
    id: button
    required property HostModel host
    required property string sessionId
    // The composer whose error line shows a failed account change.
    property ComposerModel composer: null
    // Where the keys go when the popover closes (the composer's text); else back where they were.
    property Item keysReturnTo: null
    property alias model: settings
    visible: settings.visible
    // A model or mode name comes from the agent: past this width it is elided.
    property real maximumWidth: 260
    implicitWidth: visible ? Math.min(trigger.implicitWidth, maximumWidth) : 0
    implicitHeight: visible ? trigger.implicitHeight : 0

    SessionSettingsModel {
        id: settings
        host: button.host
        sessionId: button.sessionId
        composer: button.composer
    }

    PlainToolButton {
        id: trigger
        objectName: "session-settings"
        width: button.width
        text: settings.title
        Accessible.name: settings.title
        onClicked: popup.open()
        // The name gives way, never the chevron that says the button opens a menu.
        contentItem: RowLayout {
            spacing: 4
            PlainLabel {
                title: settings.title
                color: trigger.palette.buttonText
                Layout.fillWidth: true
                Layout.maximumWidth: Math.ceil(implicitWidth)
            }
            Symbol {
                objectName: "session-settings-chevron"
                name: ComposerText.chevronSymbol
                size: 9
                color: trigger.palette.buttonText
                Accessible.ignored: true
            }
        }
    }

    Popup {
        id: popup
        objectName: "session-settings-popover"
        y: -height - 4
        padding: 12
        // Kept inside the window; sized by the panel's own width, which is wider than its
        // implicit one, so its menus stay inside the popover.
        margins: 8
        contentWidth: panel.width
        contentHeight: panel.implicitHeight
        // It takes the keys while open, so that Escape closes it, and gives them back after.
        focus: true
        property Item returnsFocusTo: null
        onAboutToShow: returnsFocusTo = button.keysReturnTo || button.Window.activeFocusItem
        onClosed: {
            if (returnsFocusTo) returnsFocusTo.forceActiveFocus();
            returnsFocusTo = null;
        }
        SessionSettingsPanel {
            id: panel
            model: settings
        }
    }
}
