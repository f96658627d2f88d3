import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop 1.0

// One row per permission: icon, title, state badge, explanation, what the check does here, and
// its action button.
ColumnLayout {
    id: checklist
    required property PermissionsModel model
    spacing: 12
    Repeater {
        model: checklist.model.rows
        delegate: RowLayout {
            required property var modelData
            objectName: "permission-row-" + modelData.id
            Accessible.name: modelData.title
            Layout.fillWidth: true
            spacing: 10
            Label { text: modelData.icon === "externaldrive" ? "\u26c1" : modelData.icon === "gearshape.2" ? "\u2699"
                        : modelData.icon === "bell.badge" ? "\u266a" : "\u2301"
                    Layout.preferredWidth: 20; horizontalAlignment: Text.AlignHCenter; opacity: 0.7
                    Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: 6
                    Label { text: modelData.title; font.weight: Font.Medium }
                    Label {
                        objectName: "permission-state-" + modelData.id
                        text: modelData.badgeLabel
                        color: modelData.badgeColor
                        font.pixelSize: 11
                    }
                }
                Label { text: modelData.explanation; wrapMode: Text.Wrap; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
                Label {
                    objectName: "permission-note-" + modelData.id
                    text: modelData.note
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    font.italic: true
                    opacity: 0.6
                    Layout.fillWidth: true
                }
            }
            Button {
                objectName: "permission-action-" + modelData.id
                text: modelData.actionTitle
                enabled: modelData.actionEnabled
                font.pixelSize: 11
                Layout.alignment: Qt.AlignTop
                onClicked: checklist.model.perform(modelData.id)
            }
        }
    }
}
