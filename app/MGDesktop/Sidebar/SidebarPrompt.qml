import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// What a sidebar menu entry asks before it runs: a name (with its text field) or a
// confirmation. The answer goes to the sidebar model with the entry's subject and id.
SheetDialog {
    id: root
    objectName: "sidebar-prompt"
    firstField: field
    defaultButton: confirmButton
    required property DesktopSidebarModel sidebar
    property string subject: ""
    property string action: ""
    property var prompt: ({})
    readonly property bool asksName: root.prompt.kind === "name"
    modal: true
    title: root.prompt.title || ""

    function ask(subject, entry) {
        root.subject = subject;
        root.action = entry.id;
        root.prompt = entry.prompt;
        field.text = entry.prompt.initial || "";
        root.open();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        PlainLabel {
            objectName: "sidebar-prompt-message"
            visible: text !== ""
            text: root.prompt.message || ""
            wrapMode: Text.Wrap
            Layout.preferredWidth: 300
            Layout.fillWidth: true
        }
        PlainTextField {
            id: field
            objectName: root.prompt.field || "sidebar-prompt-field"
            visible: root.asksName
            placeholderText: root.prompt.placeholder || ""
            Accessible.name: root.prompt.placeholder || root.title
            Layout.preferredWidth: 240
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        PlainButton {
            objectName: "sidebar-prompt-cancel"
            text: "Cancel"
            Accessible.name: text
            onClicked: root.reject()
            Layout.bottomMargin: 10
        }
        PlainButton {
            id: confirmButton
            objectName: "sidebar-prompt-confirm"
            text: root.prompt.confirm || "OK"
            Accessible.name: text
            highlighted: true
            onClicked: root.accept()
            Layout.rightMargin: 10
            Layout.bottomMargin: 10
        }
    }

    onAccepted: root.sidebar.perform(root.subject, root.action, field.text)
}
