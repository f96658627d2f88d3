import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// What one panel node draws, by its kind; a row node's children stand side by side and go
// under one another when they do not fit.
Loader {
    id: element
    property var fields: ({})
    property AgentPanelController controller: null
    property PanelNodesModel nodes: null
    readonly property string kind: fields.kind || ""
    sourceComponent: {
        switch (kind) {
        case "heading": return heading;
        case "text": return text;
        case "progress": return progress;
        case "code": return code;
        case "image": return image;
        case "divider": return divider;
        case "web": return web;
        case "link": return link;
        case "button": return button;
        case "textField": return textField;
        case "toggle": return toggle;
        case "picker": return picker;
        case "table": return table;
        case "keyValue": return keyValues;
        case "section": return section;
        case "listItem": return listItem;
        case "row": return rowNode;
        case "column": return columnNode;
        default: return null;
        }
    }

    Component {
        id: heading
        PlainLabel {
            width: element.width
            text: element.fields.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Component {
        id: text
        MarkdownView {
            width: element.width
            blocks: element.fields.blocks
        }
    }
    Component {
        id: progress
        Column {
            width: element.width
            spacing: 6
            Item {
                width: parent.width
                height: progressLabel.implicitHeight
                PlainLabel {
                    id: progressLabel
                    objectName: "panel-progress-label-" + (element.fields.id || element.fields.key)
                    width: Math.max(0, parent.width - progressValue.width - 8)
                    title: element.fields.label
                }
                PlainLabel {
                    id: progressValue
                    anchors.right: parent.right
                    title: element.fields.valueText
                    opacity: 0.65
                    font.family: "monospace"
                }
            }
            ProgressBar {
                width: parent.width
                value: element.fields.fraction
                Accessible.name: element.fields.label
            }
        }
    }
    Component {
        id: code
        PanelCodeView { width: element.width; fields: element.fields }
    }
    Component {
        id: image
        Column {
            width: element.width
            spacing: 6
            AttachmentImageView {
                host: element.controller ? element.controller.host : null
                attachmentId: element.fields.attachmentId
                maxWidth: element.width
                maxHeight: 280
            }
            PlainLabel {
                visible: element.fields.caption !== ""
                title: element.fields.caption
                font.pixelSize: 11
                opacity: 0.65
            }
        }
    }
    Component {
        id: divider
        Item {
            width: element.width
            implicitHeight: 9
            Rectangle { y: 4; width: parent.width; height: 1; color: element.palette.mid }
        }
    }
    Component {
        id: web
        Rectangle {
            width: element.width
            implicitHeight: element.fields.height
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: element.palette.mid
            clip: true
            PanelWebView {
                anchors.fill: parent
                anchors.margins: 1
                host: element.controller ? element.controller.host : null
                panelId: element.controller ? element.controller.panelId : ""
                web: element.fields
            }
        }
    }
    Component {
        id: link
        Item {
            readonly property real naturalWidth: linkButton.naturalWidth
            implicitWidth: linkButton.width
            implicitHeight: linkButton.implicitHeight
            SymbolButton {
                id: linkButton
                maxWidth: element.width
                objectName: "panel-link-" + element.fields.title
                flat: true
                text: element.fields.title
                symbol: element.fields.link.symbol
                symbolColor: element.palette.highlight
                onClicked: element.nodes.openLink(element.fields.link)
            }
        }
    }
    Component {
        id: button
        Item {
            readonly property real naturalWidth: pressable.naturalWidth
            implicitWidth: pressable.width
            implicitHeight: pressable.implicitHeight
            PanelButtonView { id: pressable; fields: element.fields; controller: element.controller; maxWidth: element.width }
        }
    }
    Component {
        id: textField
        PanelTextFieldView { width: element.width; fields: element.fields; controller: element.controller }
    }
    Component {
        id: toggle
        Column {
            readonly property real naturalWidth: toggleSwitch.implicitWidth
            spacing: 4
            PlainSwitch {
                id: toggleSwitch
                objectName: "panel-toggle-" + element.fields.id
                width: Math.min(implicitWidth, element.width)
                text: element.fields.label
                checked: element.fields.on
                enabled: !element.fields.sending
                Accessible.name: text
                onToggled: element.controller.setFlag(element.fields.id, checked)
            }
            PanelWaitingCaption {
                visible: element.fields.waiting
                nodeId: element.fields.id
                text: element.controller ? element.controller.waitingCaption : ""
            }
        }
    }
    Component {
        id: picker
        Column {
            readonly property real naturalWidth: pickerLabel.implicitWidth + 10 + pickerBox.implicitWidth
            spacing: 4
            Row {
                spacing: 10
                PlainLabel {
                    id: pickerLabel
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, element.width - pickerBox.width - 10))
                    title: element.fields.label
                }
                PlainComboBox {
                    id: pickerBox
                    objectName: "panel-picker-" + element.fields.id
                    width: Math.min(implicitWidth, element.width * 0.6)
                    model: element.fields.options
                    textRole: "title"
                    valueRole: "value"
                    enabled: !element.fields.sending
                    currentIndex: element.fields.options.findIndex(o => o.value === element.fields.selection)
                    displayText: currentIndex < 0 ? "" : currentText
                    Accessible.name: element.fields.label
                    onActivated: (index) => element.controller.pick(element.fields.id, element.fields.options[index].value)
                }
            }
            PanelWaitingCaption {
                visible: element.fields.waiting
                nodeId: element.fields.id
                text: element.controller ? element.controller.waitingCaption : ""
            }
        }
    }
    Component {
        id: table
        PanelTableView { width: element.width; fields: element.fields }
    }
    Component {
        id: keyValues
        PanelKeyValuesView { width: element.width; fields: element.fields }
    }
    Component {
        id: section
        PanelSectionView { width: element.width; fields: element.fields; nodes: element.nodes }
    }
    Component {
        id: listItem
        PanelListItemView { width: element.width; fields: element.fields; controller: element.controller; nodes: element.nodes }
    }
    // A row's children all side by side when they fit the width, else all under one another.
    Component {
        id: rowNode
        PanelChildrenRow {
            objectName: "panel-row-node-" + (element.fields.id || element.fields.key)
            width: element.width
            members: element.fields.children || []
            controller: element.controller
            nodes: element.nodes
        }
    }
    // A column inside a row: its children under one another, each kept by its key.
    Component {
        id: columnNode
        Column {
            width: element.width
            spacing: 14
            Repeater {
                model: KeyedRows { items: element.fields.children || []; key: "key" }
                Item {
                    id: member
                    required property var item
                    width: element.width
                    height: memberView.height
                    Loader {
                        id: memberView
                        width: parent.width
                        Component.onCompleted: setSource("PanelElementView.qml",
                                                         { fields: member.item, controller: element.controller, nodes: element.nodes })
                    }
                    onItemChanged: if (memberView.item) memberView.item.fields = item
                }
            }
        }
    }
}
