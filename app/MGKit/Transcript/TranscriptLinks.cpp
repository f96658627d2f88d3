/*
 * Parses a link and lets it through by scheme; shown builds on openable, so a refused link has no
 * text either.
 */
#include "MGKit/Transcript/TranscriptLinks.hpp"

namespace mgkit::TranscriptLinks {

std::optional<QUrl> openable(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    const auto scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty()) return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty()) return std::nullopt;
        return url;
    }
    // Ends here for other schemes and for links with none, such as "docs/a.html".
    return std::nullopt;
}

QString shown(const QString& link) {
    auto url = openable(link);
    return url ? url->toDisplayString() : QString();
}

} // namespace mgkit::TranscriptLinks
