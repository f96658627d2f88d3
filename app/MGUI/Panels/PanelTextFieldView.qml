import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A text field node: what is typed goes to the host with its submit button (or Return in a
// one-line field); below it, the value the host holds and whether its event waits.
Column {
    id: view
    property var fields: ({})
    property AgentPanelController controller: null
    readonly property string nodeId: fields.id || ""
    spacing: 6

    PlainLabel {
        visible: view.fields.label !== ""
        title: view.fields.label
        font.weight: Font.Medium
    }
    Row {
        width: view.width
        spacing: 8
        Loader {
            id: input
            width: parent.width - submit.width - 8
            anchors.bottom: view.fields.multiline ? parent.bottom : undefined
            anchors.verticalCenter: view.fields.multiline ? undefined : parent.verticalCenter
            sourceComponent: view.fields.multiline ? multi : single
        }
        PlainButton {
            id: submit
            objectName: "panel-submit-" + view.nodeId
            anchors.verticalCenter: view.fields.multiline ? undefined : parent.verticalCenter
            anchors.bottom: view.fields.multiline ? parent.bottom : undefined
            text: view.fields.submitTitle
            highlighted: true
            enabled: view.fields.canSubmit === true
            Accessible.name: text
            onClicked: view.controller.submit(view.nodeId)
        }
    }
    Row {
        visible: view.fields.status !== ""
        objectName: view.fields.status === "waiting" ? "panel-waiting-" + view.nodeId : "panel-sent-" + view.nodeId
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: view.fields.statusText
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: view.fields.status === "waiting" ? "clock" : "checkmark.circle"
            size: 11
            color: view.fields.status === "waiting" ? "#ff9500" : view.palette.placeholderText
        }
        PlainLabel {
            width: Math.min(implicitWidth, view.width - 20)
            text: view.fields.statusText
            font.pixelSize: 11
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: view.fields.status === "waiting" ? "#ff9500" : view.palette.placeholderText
        }
    }

    Connections {
        target: view.controller
        function onFocusCleared() { if (input.item) input.item.focus = false; }
    }

    Component {
        id: single
        PlainTextField {
            objectName: "panel-field-" + view.nodeId
            placeholderText: view.fields.placeholder
            text: view.fields.draft
            Accessible.name: view.fields.label !== "" ? view.fields.label : view.fields.placeholder
            onTextEdited: view.controller.setDraft(view.nodeId, text)
            onAccepted: view.controller.submit(view.nodeId)
        }
    }
    Component {
        id: multi
        ScrollView {
            implicitHeight: 80
            PlainTextArea {
                objectName: "panel-field-" + view.nodeId
                placeholderText: view.fields.placeholder
                text: view.fields.draft
                wrapMode: TextEdit.Wrap
                Accessible.name: view.fields.label !== "" ? view.fields.label : view.fields.placeholder
                onTextChanged: if (text !== view.fields.draft) view.controller.setDraft(view.nodeId, text)
            }
        }
    }
}
