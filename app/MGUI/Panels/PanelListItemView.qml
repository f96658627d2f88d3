import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One item of a list node: its checkbox, text, detail, badge and link, and its actions below.
Item {
    id: view
    property var fields: ({})
    property AgentPanelController controller: null
    property PanelNodesModel nodes: null
    readonly property bool checked: fields.checked === true
    readonly property var toneColors: ({ neutral: view.palette.placeholderText, info: "#2f7de1", success: "#2e9e44",
                                         warning: "#e8890c", danger: "#d93a3a" })
    objectName: "panel-item-" + fields.id
    implicitHeight: body.height
    Accessible.role: Accessible.ListItem
    Accessible.name: text.text

    Row {
        id: body
        width: view.width
        spacing: 10
        AbstractButton {
            id: check
            objectName: "panel-check-" + view.fields.id
            visible: view.fields.hasCheck === true
            enabled: view.fields.sending !== true
            width: 18
            height: 18
            Accessible.name: view.checked ? "Checked" : "Unchecked"
            Accessible.role: Accessible.CheckBox
            contentItem: Symbol {
                name: view.checked ? "checkmark.circle.fill" : "circle"
                size: 16
                color: view.checked ? view.palette.highlight : view.palette.placeholderText
            }
            onClicked: view.controller.setFlag(view.fields.id, !view.checked)
        }
        Column {
            width: view.width - (check.visible ? check.width + 10 : 0)
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(texts.height, trailing.height)
                Column {
                    id: texts
                    // The badge takes at most part of the line, so the text keeps the rest.
                    width: Math.max(0, parent.width - trailing.width - 8)
                    spacing: 2
                    Label {
                        id: text
                        width: parent.width
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        text: view.fields.html
                        color: view.checked ? view.palette.placeholderText : view.palette.text
                        onLinkActivated: (address) => TranscriptUi.openLink(address)
                    }
                    PlainLabel {
                        visible: view.fields.detail !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: view.fields.detail
                        font.pixelSize: 11
                        opacity: 0.65
                    }
                    PanelWaitingCaption {
                        visible: view.fields.waiting === true
                        nodeId: view.fields.id
                        text: view.controller ? view.controller.waitingCaption : ""
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    spacing: 8
                    Rectangle {
                        objectName: "panel-badge-" + view.fields.id
                        visible: view.fields.hasBadge === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.width + 14
                        height: badge.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.16)
                        readonly property color tone: view.toneColors[view.fields.tone] || view.palette.placeholderText
                        PlainLabel {
                            id: badge
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, Math.max(24, view.width * 0.4 - 14))
                            title: view.fields.badgeText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: parent.tone
                        }
                    }
                    SymbolButton {
                        objectName: "panel-link-" + view.fields.id
                        visible: view.fields.hasLink === true
                        flat: true
                        symbol: view.fields.hasLink ? view.fields.link.symbol : ""
                        Accessible.name: "Open"
                        onClicked: view.nodes.openLink(view.fields.link)
                    }
                }
            }
            // Each action drawn by its own node view, all in one row or all stacked.
            PanelChildrenRow {
                objectName: "panel-item-actions-" + view.fields.id
                visible: (view.fields.actions || []).length > 0
                width: parent.width
                members: view.fields.actions || []
                controller: view.controller
                nodes: view.nodes
            }
        }
    }
}
