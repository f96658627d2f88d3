/*
 * Finds the web address under a column by matching the row's text, trimming closing punctuation
 * and testing the result with the same check that decides whether a link may open.
 */
#include "MGKit/Terminal/TerminalLinks.hpp"

#include <QRegularExpression>
#include <QUrl>

namespace mgkit::TerminalLinks {

bool isOpenable(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const auto scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<QString> linkAt(const QString& rowText, int col) {
    static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"'`]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = address.globalMatch(rowText); it.hasNext();) {
        const auto m = it.next();
        QString link = m.captured();
        while (!link.isEmpty() && QStringLiteral(".,;:!?)]}").contains(link.back())) link.chop(1);
        const auto start = m.capturedStart();
        // The range is tested after trimming: a match at 4 cut from 11 to 10 characters covers
        // columns 4 to 13, and its full stop at 14 finds nothing.
        if (col >= start && col < start + link.size()) {
            if (isOpenable(link)) return link;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace mgkit::TerminalLinks
