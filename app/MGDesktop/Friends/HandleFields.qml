import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop
import MossyGecko.UI

// The handle and the optional e-mail of a new friends account; typed capitals turn lower-case.
ColumnLayout {
    id: fields
    required property FriendSheetForm form
    spacing: 6
    Layout.fillWidth: true
    PlainLabel { title: fields.form.texts.handleLabel }
    PlainTextField {
        objectName: "handle-field"
        Layout.fillWidth: true
        Accessible.name: fields.form.texts.handleLabel
        placeholderText: fields.form.texts.handleFieldPlaceholder
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        text: fields.form.handle
        onTextEdited: {
            fields.form.handle = text
            if (text !== fields.form.handle) text = fields.form.handle
        }
    }
    PlainLabel { title: fields.form.texts.handleEmailLabel }
    PlainTextField {
        objectName: "handle-email-field"
        Layout.fillWidth: true
        Accessible.name: fields.form.texts.handleEmailLabel
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhEmailCharactersOnly
        text: fields.form.handleEmail
        onTextEdited: fields.form.handleEmail = text
    }
}
