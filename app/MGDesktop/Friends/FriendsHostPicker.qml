import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop
import MossyGecko.UI

// The host a handle form or an invitation acts on, when there is more than one.
RowLayout {
    id: picker
    required property FriendSheetForm form
    visible: picker.form.showsHostPicker
    Layout.fillWidth: true
    PlainLabel { title: picker.form.texts.hostLabel }
    PlainComboBox {
        objectName: "friends-host-picker"
        Layout.fillWidth: true
        Accessible.name: picker.form.texts.hostLabel
        model: picker.form.hosts
        textRole: "name"
        currentIndex: picker.form.hostIndex
        onActivated: (index) => picker.form.hostIndex = index
    }
}
