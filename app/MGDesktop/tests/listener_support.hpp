#pragma once
// A listener on 127.0.0.1 that counts every connection made to it and the request lines it
// hears: the views' outside texts point their images and links at it, and nothing may arrive.
// And the scan of a window for the text items that hold such markup.

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QQuickItem>
#include <QTcpSocket>

namespace mgdesktop::testing {

class CountingListener {
public:
    CountingListener() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const auto line = socket->readLine().trimmed();
                    if (!line.isEmpty()) heard_ << QString::fromLatin1(line);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    // The first lines of what was sent, for the failure message.
    QString heard() const { return heard_.join(QLatin1String(" | ")); }

private:
    QTcpServer server_;
    int connections_ = 0;
    QStringList heard_;
};

// The texts of a window that hold the hostile markup: how many are plain, and those that are not;
// and the one-line texts given more than a screen could show, which are laid out whole.
struct MarkupSeen {
    int plain = 0;
    QStringList rich;
    QStringList tooLong;
};
// Longer than any window's line, and shorter than the sample's screen-long names.
inline constexpr qsizetype screenLongText = 20000;

inline void collectMarkup(QQuickItem* item, const QString& marker, MarkupSeen& seen) {
    if (!item) return;
    const auto* meta = item->metaObject();
    if (meta->indexOfProperty("text") >= 0 && meta->indexOfProperty("textFormat") >= 0) {
        const QString text = item->property("text").toString();
        if (text.size() > screenLongText && item->property("wrapMode").toInt() == 0 && item->isVisible())
            seen.tooLong << QStringLiteral("%1 (%2, %3 characters)").arg(item->objectName(), meta->className()).arg(text.size());
        if (text.contains(marker)) {
            if (item->property("textFormat").toInt() == 0 && text.contains("<b>")) ++seen.plain;
            else seen.rich << QStringLiteral("%1 \u201c%2\u201d (%3)").arg(item->objectName(), text.left(60), meta->className());
        }
    }
    for (auto* child : item->childItems()) collectMarkup(child, marker, seen);
}

} // namespace mgdesktop::testing
