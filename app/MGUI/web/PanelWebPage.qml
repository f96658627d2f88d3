import QtQuick
import QtWebEngine
import MossyGecko.UI

// The web engine's view of a web node's page, in the node's own profile; what may load in it
// and what opens outside is the controller's decision. The page opens no windows, gets no
// device, notification or clipboard permission, prefetches no names and reads no local files.
WebEngineView {
    id: page
    objectName: "web-panel-page"
    property PanelWebController controller: null
    // The engine's view takes no null profile (its settings below have already made its default
    // one, and a null then crashes it): the page is made with its controller and keeps its last
    // real profile until its loader drops it. Its address is set only once the profile is.
    Binding on profile {
        when: page.controller !== null && page.controller.profile !== null
        value: page.controller ? page.controller.profile as WebEngineProfile : null
        restoreMode: Binding.RestoreNone
    }
    Component.onCompleted: if (controller) url = controller.startUrl
    zoomFactor: controller ? controller.zoom : 1
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.javascriptCanPaste: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.allowRunningInsecureContent: false
    settings.dnsPrefetchEnabled: false
    settings.hyperlinkAuditingEnabled: false
    settings.pluginsEnabled: false
    settings.screenCaptureEnabled: false
    settings.webRTCPublicInterfacesOnly: true
    settings.navigateOnDropEnabled: false
    onFeaturePermissionRequested: (origin, feature) => grantFeaturePermission(origin, feature, false)
    onRegisterProtocolHandlerRequested: (request) => request.reject()
    onFileSystemAccessRequested: (request) => request.reject()
    onTitleChanged: if (controller) controller.title = title
    onLoadingChanged: (info) => {
        if (!controller) return;
        controller.isLoading = loading;
        if (info.status === WebEngineView.LoadStartedStatus) controller.navigationStarted();
        else if (info.status === WebEngineView.LoadFailedStatus) controller.navigationFailed(info.errorString, info.errorCode);
    }
    onNavigationRequested: (request) => {
        const clicked = request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation;
        if (!controller || !controller.mayNavigate(request.url, clicked)) request.action = WebEngineNavigationRequest.IgnoreRequest;
    }
    // A page never opens windows: a clicked web link goes to the browser instead.
    onNewWindowRequested: (request) => { if (controller) controller.mayNavigate(request.requestedUrl, request.userInitiated); }
    Connections {
        target: page.controller
        function onInputsChanged() { if (page.url !== page.controller.startUrl) page.url = page.controller.startUrl; }
        function onReloadRequested() { page.reload(); }
    }
}
