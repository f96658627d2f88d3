import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// "Based on": the chosen base branch, opening a filterable list of local and remote branches.
RowLayout {
    id: picker
    required property BaseBranchModel model
    spacing: 8

    PlainLabel { title: "Based on" }
    Item { Layout.fillWidth: true }
    PlainButton {
        id: button
        objectName: "workspace-base-branch"
        flat: true
        enabled: picker.model.hasBranches
        text: (picker.model.selectedIsShown ? (picker.model.selectedIsRemote ? "\u2601 " : "\u2387 ") : "")
              + picker.model.selectedLabel + "  \u2195"
        onClicked: popup.open()
    }

    Popup {
        id: popup
        objectName: "workspace-base-branch-popup"
        y: button.y + button.height
        x: Math.max(0, button.x + button.width - width)
        width: 320
        height: 300
        padding: 0
        onOpened: filterField.forceActiveFocus()
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            PlainTextField {
                id: filterField
                objectName: "workspace-base-branch-filter"
                Layout.fillWidth: true
                Layout.margins: 10
                placeholderText: "Filter branches"
                text: picker.model.filter
                onTextEdited: picker.model.filter = text
                onAccepted: if (picker.model.submitFilter()) popup.close()
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: "#d0d0d0" }
            ListView {
                objectName: "workspace-base-branch-list"
                visible: picker.model.hasMatches
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: picker.model.matchRows
                section.property: "section"
                section.delegate: PlainLabel {
                    required property string section
                    title: section
                    font.bold: true
                    padding: 6
                }
                delegate: ItemDelegate {
                    id: branchRow
                    required property var modelData
                    objectName: "base-branch-" + modelData.name
                    width: ListView.view.width
                    text: modelData.title
                    Accessible.name: modelData.name
                    contentItem: RowLayout {
                        PlainLabel { title: branchRow.text; elide: Text.ElideMiddle; Layout.fillWidth: true }
                        PlainLabel { visible: branchRow.modelData.isSelected; title: "\u2713"; color: picker.palette.highlight }
                    }
                    onClicked: {
                        picker.model.choose(branchRow.modelData.name);
                        popup.close();
                    }
                }
            }
            PlainLabel {
                objectName: "workspace-base-branch-no-results"
                visible: !picker.model.hasMatches
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                title: picker.model.noMatchesText
                opacity: 0.7
            }
        }
    }
}
