import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A section's header: its title, and for a collapsible section a chevron that folds it.
Item {
    id: view
    property var fields: ({})
    property PanelNodesModel nodes: null
    implicitHeight: fields.collapsible ? toggle.implicitHeight : title.implicitHeight
    PlainLabel {
        id: title
        visible: !view.fields.collapsible
        width: view.width
        title: view.fields.title
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    AbstractButton {
        id: toggle
        objectName: "panel-section-" + view.fields.title
        visible: view.fields.collapsible === true
        width: Math.min(implicitWidth, view.width)
        Accessible.name: view.fields.title
        contentItem: Row {
            spacing: 6
            PlainLabel {
                width: Math.min(implicitWidth, view.width - 17)
                title: view.fields.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 11
                rotation: view.fields.expanded ? 90 : 0
                opacity: 0.5
            }
        }
        onClicked: view.nodes.toggleSection(view.fields.key)
    }
}
