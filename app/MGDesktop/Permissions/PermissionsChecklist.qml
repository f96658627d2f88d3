import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One row per permission: icon, title, state badge, explanation, what the check does here, and
// its action button.
ColumnLayout {
    id: checklist
    required property PermissionsModel model
    spacing: 12
    Repeater {
        model: checklist.model.rows
        delegate: RowLayout {
            id: permissionRow
            required property var modelData
            objectName: "permission-row-" + permissionRow.modelData.id
            Accessible.name: permissionRow.modelData.title
            Layout.fillWidth: true
            spacing: 10
            PlainLabel { title: permissionRow.modelData.icon === "externaldrive" ? "\u26c1" : permissionRow.modelData.icon === "gearshape.2" ? "\u2699"
                        : permissionRow.modelData.icon === "bell.badge" ? "\u266a" : "\u2301"
                    Layout.preferredWidth: 20; horizontalAlignment: Text.AlignHCenter; opacity: 0.7
                    Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: 6
                    PlainLabel { title: permissionRow.modelData.title; font.weight: Font.Medium }
                    PlainLabel {
                        objectName: "permission-state-" + permissionRow.modelData.id
                        title: permissionRow.modelData.badgeLabel
                        color: permissionRow.modelData.badgeColor
                        font.pixelSize: 11
                    }
                }
                PlainLabel { text: permissionRow.modelData.explanation; wrapMode: Text.Wrap; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
                PlainLabel {
                    objectName: "permission-note-" + permissionRow.modelData.id
                    text: permissionRow.modelData.note
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    font.italic: true
                    opacity: 0.6
                    Layout.fillWidth: true
                }
            }
            PlainButton {
                objectName: "permission-action-" + permissionRow.modelData.id
                text: permissionRow.modelData.actionTitle
                enabled: permissionRow.modelData.actionEnabled
                font.pixelSize: 11
                Layout.alignment: Qt.AlignTop
                onClicked: checklist.model.perform(permissionRow.modelData.id)
            }
        }
    }
}
