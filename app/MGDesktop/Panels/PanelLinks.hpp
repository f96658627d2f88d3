#pragma once
// Where a link of an agent panel leads: a chat or a workspace of its host opens in the main
// window, a file in the workspace's files panel (by the caller), a web address in the person's
// browser, and only http, https and mail addresses at that.

#include <optional>
#include <string>

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace mgdesktop {

class AppModel;

// Opens chats, workspaces and web addresses; gives back the path of a file link, which the
// caller shows where it can, and none otherwise.
std::optional<QString> openPanelLink(AppModel& app, const std::string& hostId, const QVariantMap& link);

// Where a file link leads when no files panel can show it: the folder that holds it (the
// folder itself for a folder), "~/" read as the home folder, for the file manager to reveal;
// a file is never run. None on another host, whose files are not on this computer.
std::optional<QUrl> panelFileFolder(const QString& path, bool localHost);

} // namespace mgdesktop
