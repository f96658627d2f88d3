import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop
import MossyGecko.UI

// Creating the relay handle of a host: in the friends list while no host has one, and as the
// sheet of one host.
ColumnLayout {
    id: formView
    objectName: "create-handle-form"
    required property FriendSheetForm form
    spacing: 8
    FriendsSectionHeader { text: formView.form.texts.createHeader }
    HandleFields { form: formView.form }
    FriendsHostPicker { form: formView.form }
    PlainLabel {
        text: formView.form.texts.createFooter
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: formView.palette.placeholderText
        Layout.fillWidth: true
    }
    PlainButton {
        objectName: "create-handle-button"
        text: formView.form.texts.createHandle
        Accessible.name: text
        highlighted: true
        enabled: formView.form.canCreate
        onClicked: formView.form.create()
    }
}
