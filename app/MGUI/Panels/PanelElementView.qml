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
        Grid {
            id: across
            objectName: "panel-row-node-" + (element.fields.id || element.fields.key)
            readonly property bool sideBySide: fit.sideBySide
            // Side by side, the width the children take.
            readonly property real naturalWidth: fit.needed
            width: element.width
            columns: sideBySide ? Math.max(1, parts.count) : 1
            spacing: fit.spacing
            verticalItemAlignment: Grid.AlignVCenter
            FontMetrics { id: lineMetrics }
            PanelRowFit { id: fit; available: element.width }
            // What a child would take alone: its own width; for text its first line, up to the
            // flexible width; for the kinds that take what they are given, the flexible width.
            function ideal(kind, shown) {
                if (kind === "text")
                    return Math.min(fit.flexibleWidth, Math.ceil(lineMetrics.advanceWidth(shown ? shown.firstLine : "")) + 2);
                if (kind === "button" || kind === "link" || kind === "toggle" || kind === "picker" || kind === "heading" || kind === "row") {
                    if (!shown) return 0;
                    return Math.min(shown.naturalWidth !== undefined ? shown.naturalWidth : shown.implicitWidth, element.width);
                }
                return fit.flexibleWidth;
            }
            function refresh() {
                const out = [];
                for (let i = 0; i < parts.count; ++i) {
                    const c = parts.itemAt(i);
                    out.push(c ? c.ideal : 0);
                }
                fit.ideals = out;
            }
            Repeater {
                id: parts
                model: element.fields.children
                onItemAdded: across.refresh()
                onItemRemoved: across.refresh()
                // By address: a file may not name itself as a type.
                Loader {
                    required property var modelData
                    required property int index
                    // The element's own drawn item; untyped, as the loaded view cannot be named here.
                    readonly property var loaded: item
                    readonly property var shown: loaded ? loaded.item : null
                    readonly property real ideal: across.ideal(modelData.kind, modelData.kind === "text" ? modelData : shown)
                    onIdealChanged: across.refresh()
                    width: across.sideBySide ? ideal : element.width
                    Component.onCompleted: setSource("PanelElementView.qml",
                                                     { fields: modelData, controller: element.controller, nodes: element.nodes })
                    onModelDataChanged: if (item) item.fields = modelData
                }
            }
        }
    }
    // A column inside a row: its children under one another.
    Component {
        id: columnNode
        Column {
            width: element.width
            spacing: 14
            Repeater {
                model: element.fields.children
                Loader {
                    required property var modelData
                    width: element.width
                    Component.onCompleted: setSource("PanelElementView.qml",
                                                     { fields: modelData, controller: element.controller, nodes: element.nodes })
                    onModelDataChanged: if (item) item.fields = modelData
                }
            }
        }
    }
}
