#include "MGKit/Friends/FriendInvite.hpp"

#include <QUrl>
#include <QUrlQuery>

namespace mgkit {

std::optional<FriendInvite> FriendInvite::fromLink(const QString& link) {
    const QUrl url(link);
    // Only the app's own links: any other scheme could dress a web page up as an invitation.
    if (!url.isValid() || url.scheme() != QLatin1String("mossygecko") || url.host() != QLatin1String("friend"))
        return std::nullopt;
    const QUrlQuery query(url);
    auto first = [&](const QString& name) -> QString {
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            if (key == name) return value;
        return {};
    };
    // An empty token names no invitation.
    const auto token = first(QStringLiteral("invite"));
    if (token.isEmpty()) return std::nullopt;
    return FriendInvite{token.toStdString(), first(QStringLiteral("from")).toStdString()};
}

} // namespace mgkit
