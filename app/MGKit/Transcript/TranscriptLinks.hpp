#pragma once
// Which links in agent, host or friend text may be opened: only on the person's click, and only
// web and mail addresses. App links ("mossygecko:") and files ("file:") from such text are never
// followed, nor is anything without a host to show. Every view asks here before it opens one.

#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

namespace mgkit {

namespace TranscriptLinks {
// The address to open, or none when the link must not be followed.
std::optional<QUrl> openable(const QString& link);
// What the person sees before opening it (the tooltip): the full address as it will be opened.
QString shown(const QString& link);
} // namespace TranscriptLinks

// The same for QML.
class LinkPolicy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE bool opens(const QString& link) const { return TranscriptLinks::openable(link).has_value(); }
    Q_INVOKABLE QString shown(const QString& link) const { return TranscriptLinks::shown(link); }
    Q_INVOKABLE QUrl url(const QString& link) const { return TranscriptLinks::openable(link).value_or(QUrl()); }
};

} // namespace mgkit
