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
                PlainLabel { id: progressLabel; title: element.fields.label }
                PlainLabel {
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
            implicitWidth: linkButton.implicitWidth
            implicitHeight: linkButton.implicitHeight
            SymbolButton {
                id: linkButton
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
            implicitWidth: pressable.implicitWidth
            implicitHeight: pressable.implicitHeight
            PanelButtonView { id: pressable; fields: element.fields; controller: element.controller }
        }
    }
    Component {
        id: textField
        PanelTextFieldView { width: element.width; fields: element.fields; controller: element.controller }
    }
    Component {
        id: toggle
        Column {
            spacing: 4
            PlainSwitch {
                objectName: "panel-toggle-" + element.fields.id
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
            spacing: 4
            Row {
                spacing: 10
                PlainLabel { anchors.verticalCenter: parent.verticalCenter; title: element.fields.label }
                PlainComboBox {
                    objectName: "panel-picker-" + element.fields.id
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
    Component {
        id: rowNode
        Flow {
            width: element.width
            spacing: 8
            Repeater {
                model: element.fields.children
                // By address: a file may not name itself as a type.
                Loader {
                    required property var modelData
                    width: modelData.kind === "text" || modelData.kind === "progress" || modelData.kind === "textField"
                           ? Math.min(element.width, 320) : (item ? (item as Item).implicitWidth : 0)
                    Component.onCompleted: setSource("PanelElementView.qml",
                                                     { fields: modelData, controller: element.controller, nodes: element.nodes })
                    onModelDataChanged: if (item) item.fields = modelData
                }
            }
        }
    }
}
