import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import MossyGecko.UI

// The paperclip: the platform's file chooser (the desktop portal's where there is one), starting
// in the home folder; any kind of file, several at once; the chosen files are staged. A cancelled
// choice changes nothing.
ComposerActionButton {
    id: button
    required property ComposerModel composer
    title: ComposerText.attach
    symbol: ComposerText.attachSymbol
    onClicked: chooser.open()
    function stage(urls) {
        if (urls.length > 0) button.composer.stageUrls(urls);
    }
    FileDialog {
        id: chooser
        objectName: "attach-file-chooser"
        title: ComposerText.attach
        fileMode: FileDialog.OpenFiles
        currentFolder: ComposerText.chooserFolder
        onAccepted: button.stage(chooser.selectedFiles)
    }
}
