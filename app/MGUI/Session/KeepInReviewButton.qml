import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Whether a workspace stays in the review lane after the person leaves it.
ToolButton {
    id: button
    objectName: "keep-in-review-button"
    required property HostModel host
    required property string workspaceId
    implicitWidth: 24
    implicitHeight: 24
    // Clicked, it only flips: the keys go on to the composer beside it.
    readonly property bool givesKeysHome: true
    Accessible.name: keep.title
    Accessible.description: keep.value
    ToolTip.text: keep.help
    ToolTip.visible: hovered
    ToolTip.delay: 0

    KeepInReviewModel {
        id: keep
        host: button.host
        workspaceId: button.workspaceId
    }

    contentItem: Symbol {
        name: keep.symbol
        size: 15
        color: keep.on ? ChatLook.named("blue", "blue") : button.palette.placeholderText
    }
    onClicked: keep.toggle()
}
