import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// How a host runs one provider, or a new custom ACP agent. Nothing is sent before "Save"; values
// of environment variables are masked. Disabled while the list's request runs.
ColumnLayout {
    id: form
    required property ProviderEditorModel editor
    signal cancelled()
    objectName: "provider-editor"
    spacing: 8
    enabled: !form.editor.busy
    PlainLabel { title: form.editor.title; font.pixelSize: 15; font.bold: true }

    PlainLabel { title: form.editor.texts.agent; font.bold: true }
    PlainTextField {
        objectName: "provider-id"
        visible: form.editor.creating
        placeholderText: form.editor.texts.idPrompt
        Accessible.name: placeholderText
        text: form.editor.id
        onTextEdited: form.editor.id = text
        Layout.fillWidth: true
    }
    PlainTextField {
        objectName: "provider-name"
        placeholderText: form.editor.texts.name
        Accessible.name: placeholderText
        text: form.editor.name
        onTextEdited: form.editor.name = text
        Layout.fillWidth: true
    }
    PlainSwitch {
        objectName: "provider-enabled"
        text: form.editor.texts.enabled
        Accessible.name: text
        checked: form.editor.enabled
        enabled: !form.editor.hostDefault
        onToggled: form.editor.enabled = checked
    }
    SettingFooter { objectName: "provider-default-note"; visible: form.editor.hostDefault; text: form.editor.defaultNote; Layout.fillWidth: true }

    PlainLabel { title: form.editor.commandHeader; font.bold: true }
    PlainTextField {
        objectName: "provider-command"
        placeholderText: form.editor.texts.command
        Accessible.name: placeholderText
        font.family: "monospace"
        text: form.editor.command
        onTextEdited: form.editor.command = text
        Layout.fillWidth: true
    }
    PlainSwitch {
        objectName: "provider-override-arguments"
        text: form.editor.texts.overrideArguments
        Accessible.name: text
        checked: form.editor.overridesArguments
        onToggled: form.editor.overridesArguments = checked
    }
    PlainTextArea {
        objectName: "provider-arguments"
        visible: form.editor.overridesArguments
        Accessible.name: form.editor.texts.arguments
        font.family: "monospace"
        text: form.editor.arguments
        onTextChanged: if (text !== form.editor.arguments) form.editor.arguments = text
        Layout.fillWidth: true
        Layout.minimumHeight: 80
    }
    SettingFooter { text: form.editor.commandFooter; Layout.fillWidth: true }

    PlainLabel { title: form.editor.texts.environment; font.bold: true }
    Repeater {
        model: form.editor.environment
        delegate: RowLayout {
            id: variable
            required property int index
            required property string key
            required property string value
            Layout.fillWidth: true
            PlainTextField {
                placeholderText: form.editor.texts.variable
                Accessible.name: placeholderText
                text: variable.key
                onTextEdited: form.editor.environment.setKey(variable.index, text)
                Layout.fillWidth: true
            }
            PlainTextField {
                placeholderText: form.editor.texts.value
                Accessible.name: placeholderText
                echoMode: TextInput.Password
                text: variable.value
                onTextEdited: form.editor.environment.setValue(variable.index, text)
                Layout.fillWidth: true
            }
            SymbolButton {
                symbol: "minus.circle"
                symbolColor: "red"
                flat: true
                Accessible.name: form.editor.texts.removeVariable
                onClicked: form.editor.environment.remove(variable.index)
            }
        }
    }
    PlainButton { text: form.editor.texts.addVariable; Accessible.name: text; flat: true; onClicked: form.editor.environment.add() }

    HostSettingError { objectName: "provider-editor-error"; error: form.editor.error; Layout.fillWidth: true }
    RowLayout {
        Layout.fillWidth: true
        PlainButton {
            objectName: "reset-provider"
            visible: !form.editor.creating
            text: form.editor.texts.reset
            Accessible.name: text
            palette.buttonText: "red"
            onClicked: form.editor.reset()
        }
        Item { Layout.fillWidth: true }
        PlainButton { objectName: "cancel-provider"; text: form.editor.texts.cancel; Accessible.name: text; onClicked: form.cancelled() }
        PlainButton { objectName: "save-provider"; text: form.editor.texts.save; Accessible.name: text; highlighted: true; onClicked: form.editor.save() }
    }
}
