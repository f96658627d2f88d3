/*
 * Routes a panel link by its "kind": web addresses, workspaces and chats are acted on here, while
 * a file path goes back to the caller, who can turn it into a folder URL with panelFileFolder().
 * An unknown kind does nothing.
 */
#include "MGDesktop/Panels/PanelLinks.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Hosts/HostList.hpp"
#include "MGKit/Transcript/TranscriptLinks.hpp"

namespace mgdesktop {

std::optional<QString> openPanelLink(AppModel& app, const std::string& hostId, const QVariantMap& link) {
    const auto kind = link.value("kind").toString();
    if (kind == "url") {
        if (auto url = mgkit::TranscriptLinks::openable(link.value("url").toString())) QDesktopServices::openUrl(*url);
        return std::nullopt;
    }
    if (kind == "file") return link.value("path").toString();
    if (kind == "workspace") {
        app.selectWorkspace(QString::fromStdString(hostId), link.value("workspaceId").toString());
        return std::nullopt;
    }
    if (kind == "chat") {
        auto* host = app.hosts()->host(hostId);
        if (!host) return std::nullopt;
        const auto id = link.value("sessionId").toString().toStdString();
        auto s = host->sessions().find(id);
        if (s == host->sessions().end()) return std::nullopt;
        // Without a "seq" the chat opens with no position given; a host or session that can't be
        // found has already ended the call.
        const auto seq = link.value("seq");
        app.openChat(s->second, hostId, seq.isValid() ? std::optional<std::int64_t>(seq.toLongLong()) : std::nullopt);
    }
    return std::nullopt;
}

std::optional<QUrl> panelFileFolder(const QString& path, bool localHost) {
    if (!localHost || path.isEmpty()) return std::nullopt;
    // mid(1) drops only the tilde: with home /home/u, the file "~/a/b.txt" becomes /home/u/a/b.txt
    // and yields /home/u/a. "~bob/x" isn't expanded, so it counts as relative and gives none.
    auto full = path == QLatin1String("~") || path.startsWith(QLatin1String("~/")) ? QDir::homePath() + path.mid(1) : path;
    if (!QDir::isAbsolutePath(full)) return std::nullopt;
    const QFileInfo info(QDir::cleanPath(full));
    return QUrl::fromLocalFile(info.isDir() ? info.filePath() : info.path());
}

} // namespace mgdesktop
