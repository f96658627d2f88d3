import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One provider: its name, description and state, a warning when it has no checksum, its command
// line, and Install (when it can be installed and is missing) and Configure.
RowLayout {
    id: row
    required property string id
    required property string name
    required property string description
    required property string status
    required property string commandLine
    required property bool available
    required property bool unverified
    required property bool showsInstall
    property var texts: ({})
    signal install()
    signal configure()
    objectName: "provider-" + id
    spacing: 8
    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        PlainLabel { title: row.name; font.bold: true }
        PlainLabel { text: row.description; visible: text !== ""; font.pixelSize: 11; opacity: 0.7; wrapMode: Text.Wrap; Layout.fillWidth: true }
        PlainLabel { title: row.status; font.pixelSize: 11; color: row.available ? palette.placeholderText : "orange" }
        RowLayout {
            objectName: "provider-unverified-" + row.id
            visible: row.unverified
            spacing: 4
            Symbol { name: "exclamationmark.triangle"; size: 11; color: "orange" }
            PlainLabel { title: row.texts.unverified; font.pixelSize: 11; color: "orange" }
        }
        PlainLabel {
            visible: row.commandLine !== ""
            text: row.commandLine
            font.family: "monospace"
            font.pixelSize: 11
            opacity: 0.7
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
    }
    PlainButton {
        objectName: "install-provider-" + row.id
        visible: row.showsInstall
        text: row.texts.install
        Accessible.name: row.texts.install + " " + row.name
        flat: true
        Layout.alignment: Qt.AlignTop
        onClicked: row.install()
    }
    PlainButton {
        objectName: "configure-provider-" + row.id
        text: row.texts.configure
        Accessible.name: row.texts.configure + " " + row.name
        flat: true
        Layout.alignment: Qt.AlignTop
        onClicked: row.configure()
    }
}
