import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A small browser for the workspace's web pages: back, reload, the address and the page. The
// page itself is whatever `webViewSource` names (the web engine's view once the program started
// the engine; tests put a stand-in there), handed the model as its `browser`.
Item {
    id: panel
    objectName: "browser-panel"
    required property string url
    property url webViewSource: browser.engineAvailable ? Qt.resolvedUrl("BrowserWebView.qml") : ""
    readonly property BrowserPanelModel model: browser
    signal save(string address)
    // Shown, the page is where the keys come home; the address until there is a page.
    readonly property bool shownInWindow: visible && Window.window !== null
    onShownInWindowChanged: offerKeys()
    function offerKeys() {
        if (shownInWindow) KeysHome.offer(page.item ? page.item : address);
    }

    BrowserPanelModel {
        id: browser
        savedUrl: panel.url
        onSaveRequested: (address) => panel.save(address)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            PlainToolButton {
                objectName: "browser-back"
                text: "\u2039"
                Accessible.name: "Back"
                enabled: browser.canGoBack
                onClicked: browser.goBack()
            }
            PlainToolButton {
                objectName: "browser-reload"
                text: "\u21bb"
                Accessible.name: "Reload"
                onClicked: browser.reload()
            }
            PlainTextField {
                id: address
                objectName: "browser-address"
                Layout.fillWidth: true
                text: browser.address
                placeholderText: browser.placeholder
                Accessible.name: "Address"
                onAccepted: browser.open(text)
            }
            Spinner {
                visible: browser.isLoading
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: panel.palette.mid }
        Item {
            objectName: "browser-web-view"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Loader {
                id: page
                anchors.fill: parent
                source: panel.webViewSource
                onLoaded: {
                    item.browser = browser;
                    browser.hasWebView = true;
                    // The saved address was asked for before the page was there.
                    if (browser.pageUrl !== "") item.load(browser.pageUrl);
                    panel.offerKeys();
                }
            }
            PlainLabel {
                anchors.centerIn: parent
                visible: browser.notice !== ""
                text: browser.notice
                opacity: 0.6
                wrapMode: Text.Wrap
                width: Math.min(parent.width - 32, 420)
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
