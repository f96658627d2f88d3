#pragma once
// The screens the program can show by name (the screenshot option renders any of them): one
// table, one line per view. A view is a window of its own, or an item the caller puts into one.

#include <chrono>
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;
class QQmlEngine;

namespace mgdesktop {

class AppModel;

QUrl mainWindowUrl();
QUrl settingsWindowUrl();
QUrl transcriptWindowUrl();
QUrl sidebarUrl();
QUrl hostSectionsUrl();

struct WindowView {
    QString name;
    QUrl url;
    // Sets the app model up so that the view shows (the settings window opens, say).
    std::function<void(AppModel&)> prepare = {};
    // The view shows one chat: the window takes the `--chat` id as its `chatId`.
    bool takesChat = false;
    // Once the app started and its hosts connected (a workspace is selected, say).
    std::function<void(AppModel&)> started = {};
    // Once the view shows what `started` chose: acts on the loaded root, with the `--url` given.
    std::function<void(QObject& root, const QString& url)> opened = {};
    // How long a screenshot waits after the start for what the view shows to settle.
    std::chrono::milliseconds settle{0};
    // The window's `page`, for a window that shows one of several pages.
    QString page = {};
};

// The first workspace of the local host that the sidebar shows, by title; none without one.
void selectFirstLocalWorkspace(AppModel& app);
// The workspace the root shows with its pane split: the pane's last tab moved beside it.
void splitPanes(QObject& root, const QString& url = {});
// Opens the browser panel of the workspace the root shows, on that address when one is given.
void openBrowserPanel(QObject& root, const QString& url);

const std::vector<WindowView>& windowViews();
// The view of that name; null for none.
const WindowView* windowView(const QString& name);
QStringList windowViewNames();

// The Dashboard's pinned panels in the popover and the side panel, when there are any.
void showDashboard(AppModel& app);

// The chats section with its first free chat selected, when there is one.
void showFirstFreeChat(AppModel& app);

// Lets the engine find the app's QML modules, which are linked into the program, and gives it
// the network that refuses every address outside the app's own folders.
void prepareEngine(QQmlEngine& engine);

} // namespace mgdesktop
