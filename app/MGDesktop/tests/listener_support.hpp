#pragma once
// A listener on 127.0.0.1 that counts every connection made to it and the request lines it
// hears: the views' outside texts point their images and links at it, and nothing may arrive.

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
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

} // namespace mgdesktop::testing
