import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The paperclip: asks for the paths of files to attach and stages them.
ComposerActionButton {
    id: button
    required property ComposerModel composer
    title: ComposerText.attach
    symbol: ComposerText.attachSymbol
    onClicked: picker.open()
    Popup {
        id: picker
        objectName: button.objectName + "-picker"
        y: -implicitHeight - 8
        width: 420
        padding: 12
        onOpened: paths.forceActiveFocus()
        Column {
            width: parent.width
            spacing: 8
            PlainTextArea {
                id: paths
                objectName: "attach-paths"
                width: parent.width
                placeholderText: ComposerText.attachPath
                wrapMode: TextEdit.NoWrap
            }
            PlainButton {
                objectName: "attach-confirm"
                text: ComposerText.attach
                onClicked: {
                    button.composer.stageFiles(paths.text.split("\n").map(p => p.trim()).filter(p => p !== ""));
                    paths.text = "";
                    picker.close();
                }
            }
        }
    }
}
