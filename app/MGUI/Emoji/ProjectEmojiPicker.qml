import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A project's emoji picker: the search field, the catalogue's grid in sections (or the search's
// results), and "Pick Automatically" and "No Emoji". It reports one choice through `chosen`
// ("emoji" with the emoji, "automatic" or "none") and sends nothing itself.
ColumnLayout {
    id: root
    objectName: "project-emoji-picker"
    property string currentEmoji: ""
    signal chosen(string kind, string emoji)
    spacing: 10
    implicitWidth: 340
    implicitHeight: 380

    function focusSearch() { search.forceActiveFocus(); }
    // Each opening starts on an empty query: the whole catalogue.
    function reset() {
        search.clear();
        picker.query = "";
    }

    ProjectEmojiPickerModel {
        id: picker
        currentEmoji: root.currentEmoji
        columns: Math.max(1, Math.floor((grid.width + 4) / 44))
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: searchRow.implicitHeight + 16
        radius: 8
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
        RowLayout {
            id: searchRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 6
            Symbol { name: "magnifyingglass"; size: 13; color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.6) }
            PlainTextField {
                id: search
                objectName: "emoji-search"
                Layout.fillWidth: true
                placeholderText: picker.searchPrompt
                Accessible.name: picker.searchPrompt
                background: null
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: picker.query = text
                onAccepted: {
                    var best = picker.bestMatch();
                    if (best !== "") root.chosen("emoji", best);
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        PlainLabel {
            objectName: "emoji-no-match"
            anchors.centerIn: parent
            visible: !picker.hasMatches
            title: picker.noMatchText
            opacity: 0.6
        }

        ListView {
            id: grid
            objectName: "emoji-grid"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: picker
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: Item {
                id: line
                required property string kind
                required property string title
                required property var cells
                width: ListView.view.width
                height: line.kind === "header" ? header.implicitHeight + 6 : 44
                PlainLabel {
                    id: header
                    visible: line.kind === "header"
                    anchors.bottom: parent.bottom
                    title: line.title
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    opacity: 0.6
                }
                Row {
                    visible: line.kind === "cells"
                    spacing: 4
                    Repeater {
                        model: line.cells
                        delegate: AbstractButton {
                            id: cell
                            required property var modelData
                            objectName: "emoji-option-" + cell.modelData.emoji
                            width: 40
                            height: 40
                            Accessible.name: cell.modelData.name
                            ToolTip.text: cell.modelData.name
                            ToolTip.visible: cell.hovered
                            ToolTip.delay: 0
                            background: Rectangle {
                                radius: 8
                                color: cell.modelData.current ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.2)
                                     : cell.hovered ? Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06) : "transparent"
                            }
                            contentItem: PlainLabel {
                                title: cell.modelData.emoji
                                font.pixelSize: 22
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: root.chosen("emoji", cell.modelData.emoji)
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        SymbolButton {
            objectName: "emoji-auto"
            symbol: "wand.and.stars"
            text: picker.automaticTitle
            flat: true
            onClicked: root.chosen("automatic", "")
        }
        Item { Layout.fillWidth: true }
        SymbolButton {
            objectName: "emoji-none"
            symbol: "folder"
            text: picker.noneTitle
            flat: true
            onClicked: root.chosen("none", "")
        }
    }
}
