import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop 1.0

// "Based on": the chosen base branch, opening a filterable list of local and remote branches.
RowLayout {
    id: picker
    required property BaseBranchModel model
    spacing: 8

    Label { text: "Based on" }
    Item { Layout.fillWidth: true }
    Button {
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
            TextField {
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
                model: {
                    var rows = [];
                    var local = picker.model.localMatches, remote = picker.model.remoteMatches;
                    for (var i = 0; i < local.length; ++i) rows.push(Object.assign({ section: "Local" }, local[i]));
                    for (var j = 0; j < remote.length; ++j) rows.push(Object.assign({ section: "Remote" }, remote[j]));
                    return rows;
                }
                section.property: "section"
                section.delegate: Label {
                    required property string section
                    text: section
                    font.bold: true
                    padding: 6
                }
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "base-branch-" + modelData.name
                    width: ListView.view.width
                    text: (modelData.isRemote ? "\u2601 " : "\u2387 ") + modelData.name
                    contentItem: RowLayout {
                        Label { text: parent.parent.text; elide: Text.ElideMiddle; Layout.fillWidth: true }
                        Label { visible: modelData.isSelected; text: "\u2713"; color: palette.highlight }
                    }
                    onClicked: {
                        picker.model.choose(modelData.name);
                        popup.close();
                    }
                }
            }
            Label {
                objectName: "workspace-base-branch-no-results"
                visible: !picker.model.hasMatches
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: picker.model.noMatchesText
                opacity: 0.7
            }
        }
    }
}
