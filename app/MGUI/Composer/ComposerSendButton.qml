import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The composer's last button: Stop while a turn runs and nothing is typed, Send otherwise.
ComposerActionButton {
    id: button
    required property ChatController controller
    signal send()
    readonly property bool stops: controller.showsStop
    objectName: stops ? "stop-button" : "send-button"
    title: stops ? ComposerText.stop : ComposerText.send
    symbol: stops ? ComposerText.stopSymbol : ComposerText.sendSymbol
    enabled: stops || controller.canSend
    ToolTip.text: controller.sendHint
    onClicked: stops ? controller.stop() : button.send()
}
