import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The main window: sidebar and detail, the toolbar with the history buttons, the banners, the
// alerts and the sheets. Every rule is in the app model.
ApplicationWindow {
    id: window
    objectName: "main-window"
    required property AppModel appModel
    title: "mossy.gecko"
    width: 1280
    height: 820
    // The least room every screen fits in: the sidebar at its narrowest beside the widest
    // screen, the free chats' list with a chat beside it, and the Dashboard's side panel beside
    // that while it shows; as high as a chat's tab bar, a few rows of its transcript and its
    // composer need.
    readonly property real sidebarLeast: 240
    readonly property real detailLeast: 360 + 1 + 400 + (sidePanel.shown ? sidePanel.width : 0)
    minimumWidth: sidebarLeast + 8 + detailLeast
    minimumHeight: 560
    // A least that grows (the side panel opened) widens a window narrower than it: not every
    // platform does it by itself.
    onMinimumWidthChanged: if (width < minimumWidth) width = minimumWidth
    visible: true

    header: ToolBar {
        objectName: "main-toolbar"
        RowLayout {
            anchors.fill: parent
            PlainToolButton {
                objectName: "navigate-back"
                text: "\u2039"
                font.pixelSize: 22
                Accessible.name: "Back"
                ToolTip.text: "Back (Ctrl+[)"
                ToolTip.visible: hovered
                enabled: window.appModel.canGoBack
                onClicked: window.appModel.goBack()
                ContextMenuArea {
                    entries: () => window.appModel.historyMenu(true)
                    onChosen: (entry) => window.appModel.goToHistory(entry.index)
                }
            }
            PlainToolButton {
                objectName: "navigate-forward"
                text: "\u203a"
                font.pixelSize: 22
                Accessible.name: "Forward"
                ToolTip.text: "Forward (Ctrl+])"
                ToolTip.visible: hovered
                enabled: window.appModel.canGoForward
                onClicked: window.appModel.goForward()
                ContextMenuArea {
                    entries: () => window.appModel.historyMenu(false)
                    onChosen: (entry) => window.appModel.goToHistory(entry.index)
                }
            }
            // The branch, and under it its project.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel {
                    objectName: "toolbar-title"
                    title: window.appModel.selectedWorkspaceTitle
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "toolbar-subtitle"
                    visible: text !== ""
                    title: window.appModel.selectedWorkspaceSubtitle
                    font.pixelSize: 11
                    opacity: 0.65
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
            }
            // The selected workspace's pull request, its Unity controls and its orchestrator.
            PullRequestBadge {
                visible: toolbarItems.pullRequestShown
                reference: toolbarItems.pullRequestReference
                label: toolbarItems.pullRequestLabel
                tint: toolbarItems.pullRequestColor !== "" ? toolbarItems.pullRequestColor : palette.placeholderText
                canOpen: toolbarItems.canOpenPullRequest
                onOpen: toolbarItems.openPullRequest()
                HoverHandler { onHoveredChanged: if (hovered) toolbarItems.refresh() }
            }
            UnityControlsView {
                controls: UnityToolbarModel {
                    id: unityControls
                    host: window.appModel.selectedHost
                    workspaceId: window.appModel.selectionWorkspaceId
                }
            }
            ToolButton {
                id: orchestratorButton
                objectName: "orchestrator-button"
                visible: toolbarItems.orchestratorShown
                text: toolbarItems.orchestratorTitle
                Accessible.name: toolbarItems.orchestratorSummary
                PlainToolTip { text: toolbarItems.orchestratorSummary; visible: orchestratorButton.hovered }
                contentItem: RowLayout {
                    spacing: 4
                    Symbol { name: toolbarItems.orchestratorSymbol; size: 13; color: palette.buttonText }
                    PlainLabel { title: toolbarItems.orchestratorTitle; elide: Text.ElideRight; Layout.maximumWidth: 220 }
                }
                onClicked: toolbarItems.openOrchestrator()
            }
            Rectangle {
                objectName: "rate-limit-capsule"
                visible: rateLimits.shows
                implicitWidth: limitBadge.implicitWidth + 24
                implicitHeight: 36
                radius: height / 2
                color: Qt.rgba(window.palette.text.r, window.palette.text.g, window.palette.text.b, 0.06)
                Layout.leftMargin: 8
                Layout.rightMargin: 6
                RateLimitBadge {
                    id: limitBadge
                    anchors.centerIn: parent
                    limits: WindowRateLimits {
                        id: rateLimits
                        appModel: window.appModel
                    }
                }
            }
        }
    }

    WindowToolbar {
        id: toolbarItems
        appModel: window.appModel
        dark: window.palette.window.hslLightness < 0.5
    }

    // The mouse's back and forward buttons move through the history.
    NavigationEventMonitor {
        appModel: window.appModel
        target: window
    }

    menuBar: MenuBar {
        objectName: "menu-bar"
        delegate: MenuBarItem {
            id: barTitle
            objectName: "menu-bar-title-" + text
            Accessible.name: text
            // A menu closed under the pointer (Escape) leaves the bar holding its title lit, and
            // the next click on the title is spent on leaving that state. The bar lets go of a
            // title that is disabled or not hovered: once the menu has closed by other means than
            // a press on its title, the bar is told again that it hid, its title disabled
            // meanwhile.
            property bool lettingGo: false
            enabled: !lettingGo
            function letGo() {
                if (!barTitle.menu || barTitle.menu.visible || barTitle.pressed || !barTitle.highlighted) return;
                barTitle.lettingGo = true;
                barTitle.menu.aboutToHide();
                barTitle.lettingGo = false;
            }
            Connections {
                target: barTitle.menu
                // Once the close's own press, if any, has reached the title.
                function onClosed() { afterClose.restart(); }
            }
            Timer {
                id: afterClose
                interval: 0
                onTriggered: barTitle.letGo()
            }
        }
        PlainMenu {
            title: "File"
            Action {
                text: "New Workspace\u2026"
                shortcut: "Ctrl+N"
                onTriggered: newWorkspaceSheet.show(window.appModel.selectionHostId, window.appModel.selectionProjectId)
            }
            Action { text: "Add Project\u2026"; onTriggered: addProjectSheet.open() }
            MenuSeparator {}
            Action {
                objectName: "menu-new-chat"
                text: AppShortcuts.title("newChat")
                shortcut: AppShortcuts.sequence("newChat")
                enabled: window.appModel.canOpenTabs
                onTriggered: window.appModel.newChatLater()
            }
            Action {
                objectName: "menu-new-terminal"
                text: AppShortcuts.title("newTerminal")
                shortcut: AppShortcuts.sequence("newTerminal")
                enabled: window.appModel.canOpenTabs
                onTriggered: window.appModel.newTerminalLater()
            }
            Action {
                objectName: "menu-new-free-chat"
                text: AppShortcuts.title("newFreeChat")
                shortcut: AppShortcuts.sequence("newFreeChat")
                enabled: window.appModel.canStartFreeChat
                onTriggered: window.appModel.newFreeChat()
            }
            MenuSeparator {}
            Action { text: "Settings\u2026"; shortcut: "Ctrl+,"; onTriggered: window.appModel.settingsVisible = true }
            Action { text: "Check for Updates\u2026"; onTriggered: {
                window.appModel.settingsPane = "updates";
                window.appModel.settingsVisible = true;
                window.appModel.updates.checkForUpdatesLater();
            } }
            Action { text: "Check Permissions\u2026"; onTriggered: window.appModel.permissions.showPopup() }
            MenuSeparator {}
            Action { text: "Quit"; shortcut: "Ctrl+Q"; onTriggered: Qt.quit() }
        }
        PlainMenu {
            title: "Go"
            Action { objectName: "menu-back"; text: AppShortcuts.title("back"); shortcut: AppShortcuts.sequence("back"); enabled: window.appModel.canGoBack; onTriggered: window.appModel.goBack() }
            Action { objectName: "menu-forward"; text: AppShortcuts.title("forward"); shortcut: AppShortcuts.sequence("forward"); enabled: window.appModel.canGoForward; onTriggered: window.appModel.goForward() }
            MenuSeparator {}
            Action { objectName: "menu-chats"; text: AppShortcuts.title("chats"); shortcut: AppShortcuts.sequence("chats"); onTriggered: window.appModel.showChats() }
            Action { objectName: "menu-schedules"; text: AppShortcuts.title("schedules"); shortcut: AppShortcuts.sequence("schedules"); onTriggered: window.appModel.showSchedules() }
            Action { objectName: "menu-inbox"; text: AppShortcuts.title("inbox"); shortcut: AppShortcuts.sequence("inbox"); onTriggered: window.appModel.showInbox() }
            Action { objectName: "menu-friends"; text: AppShortcuts.title("friends"); shortcut: AppShortcuts.sequence("friends"); onTriggered: window.appModel.showFriends() }
        }
    }


    SplitView {
        anchors.fill: parent
        Pane {
            objectName: "sidebar"
            SplitView.minimumWidth: window.sidebarLeast
            SplitView.preferredWidth: 290
            // It gives way to the detail's least as the window narrows: the split view only
            // ever narrows the detail.
            SplitView.maximumWidth: Math.max(window.sidebarLeast, Math.min(420, window.width - 8 - window.detailLeast))
            padding: 0
            DesktopSidebar {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: dashboardCard.top
                appModel: window.appModel
                onAddProjectRequested: addProjectSheet.open()
                onNewWorkspaceRequested: (hostId, projectId) => newWorkspaceSheet.show(hostId, projectId)
            }
            // The Dashboard's pinned panels, at the sidebar's bottom edge; its popover beside it.
            DashboardSidebarSection {
                id: dashboardCard
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: implicitHeight
                appModel: window.appModel
                DashboardPopover {
                    appModel: window.appModel
                    x: dashboardCard.width
                    y: dashboardCard.height - height
                    maxHeight: window.height - 80
                }
            }
        }
        Item {
            SplitView.fillWidth: true
            SplitView.minimumWidth: window.detailLeast
            Loader {
                objectName: "detail"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.right: sidePanel.shown ? sidePanel.left : parent.right
                sourceComponent: window.appModel.detailRoute === "empty" ? emptyWorkspace
                               : window.appModel.detailRoute === "workspace" ? workspaceScreen
                               : routedScreen
            }
            // A pinned panel kept open beside whatever the window shows.
            DashboardSidePanel {
                id: sidePanel
                appModel: window.appModel
                visible: shown
                width: 400
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
            }
        }
    }

    // Hosts still connecting or reconnecting, over the top of the window.
    HostConnectionBanner {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        z: 10
        hosts: window.appModel.hosts.hosts
    }

    Component {
        id: routedScreen
        // Schedules, inbox, chats and friends: each section is a screen of its own.
        Loader {
            objectName: "route-" + window.appModel.detailRoute
            sourceComponent: window.appModel.detailRoute === "chats" ? chatsScreen
                           : window.appModel.detailRoute === "schedules" ? schedulesScreen
                           : window.appModel.detailRoute === "inbox" ? inboxScreen
                           : window.appModel.detailRoute === "friends" ? friendsScreen
                           : null
        }
    }

    Component {
        id: inboxScreen
        InboxView { appModel: window.appModel }
    }

    Component {
        id: friendsScreen
        FriendsView { appModel: window.appModel }
    }

    Component {
        id: schedulesScreen
        SchedulesView { appModel: window.appModel }
    }

    Component {
        id: workspaceScreen
        // A fresh screen for each selected workspace.
        Item {
            Repeater {
                model: [window.appModel.selectionHostId + "/" + window.appModel.selectionWorkspaceId]
                WorkspaceScreen {
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    appModel: window.appModel
                    hostId: window.appModel.selectionHostId
                    workspaceId: window.appModel.selectionWorkspaceId
                }
            }
        }
    }

    Component {
        id: chatsScreen
        FreeChatsView { appModel: window.appModel }
    }

    Component {
        id: emptyWorkspace
        Item {
            objectName: "empty-workspace"
            // While no host has a project the texts sit on a card of their own, on the waves.
            NoProjectsCard {
                anchors.fill: parent
                visible: window.appModel.hasNoProjects
                title: window.appModel.emptyStateTitle
                message: window.appModel.emptyStateMessage
                action: window.appModel.emptyStateAction
                onAddProject: addProjectSheet.open()
            }
            Rectangle {
                objectName: "empty-state"
                visible: !window.appModel.hasNoProjects
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                height: emptyColumn.implicitHeight + 48
                radius: 24
                color: window.appModel.hasNoProjects ? window.palette.alternateBase : "transparent"
                ColumnLayout {
                    id: emptyColumn
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 12
                    PlainLabel {
                        objectName: "empty-title"
                        title: window.appModel.emptyStateTitle
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        Layout.alignment: Qt.AlignHCenter
                    }
                    PlainLabel {
                        objectName: "empty-message"
                        text: window.appModel.emptyStateMessage
                        opacity: 0.7
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        Layout.fillWidth: true
                    }
                    PlainButton {
                        objectName: "empty-add-project"
                        text: window.appModel.emptyStateAction
                        Accessible.name: text
                        highlighted: window.appModel.hasNoProjects
                        Layout.alignment: Qt.AlignHCenter
                        onClicked: addProjectSheet.open()
                    }
                }
            }
        }
    }

    // The restart banner, at the top.
    Rectangle {
        objectName: "daemon-restart-banner"
        visible: window.appModel.daemonRestartPending
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: 12
        radius: height / 2
        color: "#e8eef8"
        width: restartRow.implicitWidth + 24
        height: restartRow.implicitHeight + 24
        RowLayout {
            id: restartRow
            anchors.centerIn: parent
            spacing: 12
            PlainLabel { title: "mossy.gecko was updated. Restart the daemon to finish; running agents will stop." }
            PlainButton {
                objectName: "daemon-restart-now"
                text: "Restart Now"
                highlighted: true
                onClicked: window.appModel.restartLocalDaemonLater()
            }
        }
    }

    // The start-up error, at the bottom, until the app model clears it.
    Rectangle {
        objectName: "startup-error"
        visible: window.appModel.startupError !== ""
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: 12
        radius: height / 2
        color: "#f6cfcf"
        width: Math.min(parent.width - 24, startupText.implicitWidth + 24)
        height: startupText.implicitHeight + 24
        PlainLabel {
            id: startupText
            objectName: "startup-error-text"
            anchors.centerIn: parent
            width: parent.width - 24
            wrapMode: Text.Wrap
            text: "\u26a0 " + window.appModel.startupError
        }
    }

    ErrorAlert {
        objectName: "command-error-alert"
        anchors.centerIn: parent
        visible: window.appModel.commandError !== ""
        message: window.appModel.commandError
        onClosed: window.appModel.commandError = ""
    }

    ErrorAlert {
        objectName: "unity-error-alert"
        anchors.centerIn: parent
        visible: unityControls.actionError !== ""
        message: unityControls.actionError
        onClosed: unityControls.actionError = ""
    }

    ErrorAlert {
        objectName: "free-chats-error-alert"
        anchors.centerIn: parent
        visible: window.appModel.freeChats.actionError !== ""
        message: window.appModel.freeChats.actionError
        onClosed: window.appModel.freeChats.actionError = ""
    }

    // The sheets of the chats outside workspaces; closing one clears the request for it.
    NewFreeChatSheet {
        appModel: window.appModel
        anchors.centerIn: parent
        visible: window.appModel.freeChats.sheetKind === "newChat"
        onClosed: window.appModel.freeChats.clearSheet()
    }

    MoveToWorkspaceSheet {
        appModel: window.appModel
        anchors.centerIn: parent
        hostId: window.appModel.freeChats.sheetHostId
        sessionId: window.appModel.freeChats.sheetSessionId
        visible: window.appModel.freeChats.sheetKind === "move"
        onClosed: window.appModel.freeChats.clearSheet()
    }

    PairingConfirmation {
        hosts: window.appModel.hosts
        anchors.centerIn: parent
    }

    PermissionsPopup {
        model: window.appModel.permissions
        anchors.centerIn: parent
    }

    NewWorkspaceSheet {
        id: newWorkspaceSheet
        appModel: window.appModel
        anchors.centerIn: parent
    }

    AddProjectSheet {
        id: addProjectSheet
        appModel: window.appModel
        anchors.centerIn: parent
    }

    FriendsDialogs {
        appModel: window.appModel
    }
}
