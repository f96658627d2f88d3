import QtQuick
import QtWebEngine
import MossyGecko.UI

// The page of the browser panel. It loads what the model asks for, tells the model where the
// page landed and whether it is loading, and lets the page go only where the model allows:
// no local files, no other schemes, no windows of its own.
WebEngineView {
    id: view
    property BrowserPanelModel browser: null

    function load(address) {
        view.url = address;
    }

    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false

    Connections {
        target: view.browser
        function onLoadRequested(address) { view.load(address) }
        function onReloadRequested() { view.reload() }
    }
    onUrlChanged: if (view.browser) view.browser.navigated(String(view.url))
    onLoadingChanged: if (view.browser) view.browser.isLoading = view.loading
    onNavigationRequested: (request) => {
        if (!view.browser || !view.browser.allows(request.url)) request.reject();
    }
    // A link meant for a new window opens here when the person clicked it and it may load.
    onNewWindowRequested: (request) => {
        if (request.userInitiated && view.browser && view.browser.allows(request.requestedUrl)) view.load(request.requestedUrl);
    }
}
