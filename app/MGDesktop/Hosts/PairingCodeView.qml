import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A host's pairing code while its model shows one: the progress while the host makes the
// invitation, its failure in red, or the QR code with the link and when it expires.
ColumnLayout {
    id: root
    required property HostFeaturesModel model
    // Put before the identifiers where another copy of the view shares the window.
    property string identifierPrefix: ""
    spacing: 8
    Spinner { visible: root.model.isLoadingCode; running: visible }
    PlainLabel {
        objectName: root.identifierPrefix + "pairing-code-error"
        visible: root.model.codeError !== ""
        text: root.model.codeError
        textFormat: Text.PlainText
        color: "red"
        font.pixelSize: 11
    }
    RowLayout {
        visible: root.model.inviteUrl !== ""
        spacing: 16
        QrCodeItem {
            objectName: root.identifierPrefix + "pairing-code-image"
            text: root.model.inviteUrl
            Layout.preferredWidth: 160
            Layout.preferredHeight: 160
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 8
            Layout.alignment: Qt.AlignTop
            TextEdit {
                objectName: root.identifierPrefix + "pairing-code-link"
                text: root.model.inviteUrl
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 11
                color: root.palette.text
                Layout.preferredWidth: 200
            }
            PlainLabel { objectName: root.identifierPrefix + "pairing-code-expiry"; text: root.model.inviteExpiry; textFormat: Text.PlainText; font.pixelSize: 11; opacity: 0.7 }
        }
    }
}
