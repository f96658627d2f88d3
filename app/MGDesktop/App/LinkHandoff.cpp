#include "MGDesktop/App/LinkHandoff.hpp"

#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include "MGDesktop/App/DaemonController.hpp"

namespace mgdesktop {

namespace {

// sockaddr_un holds 108 bytes with its terminator; keep a margin.
constexpr qsizetype maxSocketPath = 100;
constexpr qsizetype maxMessage = LinkHandoff::maxLinks * (LinkHandoff::maxLinkBytes + 1) + 1;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

bool usableFolder(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable() && info.ownerId() == ::getuid();
}

bool sameUser(qintptr descriptor) {
    const auto uid = peerUserId(descriptor);
    return uid && *uid == ::getuid();
}

} // namespace

std::optional<std::uint32_t> peerUserId(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return std::nullopt;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
    return std::uint32_t(cred.uid);
}

QString LinkHandoff::socketPath(const QProcessEnvironment& env) {
    return socketPath(dataDirectory(env), env.value(QStringLiteral("XDG_RUNTIME_DIR")));
}

QString LinkHandoff::socketPath(const QString& dataDirectory, const QString& runtimeDirectory) {
    const QString data = QDir::cleanPath(QFileInfo(dataDirectory).absoluteFilePath());
    const auto digest = QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("mossygecko-%1-%2.sock").arg(::getuid()).arg(QString::fromLatin1(digest));
    // The choice must not hang on whether the data folder exists yet: a first start before the
    // daemon made it and a second one after must meet at the same place.
    if (usableFolder(runtimeDirectory))
        if (QString path = QDir(runtimeDirectory).filePath(name); path.toUtf8().size() <= maxSocketPath) return path;
    if (QString path = QDir(data).filePath(name); path.toUtf8().size() <= maxSocketPath) return path;
    return QDir(QDir::tempPath()).filePath(name);
}

LinkHandoff::LinkHandoff(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &LinkHandoff::accept);
}

LinkHandoff::~LinkHandoff() { server_.close(); }

QByteArray LinkHandoff::encode(const QStringList& links) {
    QByteArray out;
    int count = 0;
    for (const QString& link : links) {
        QByteArray line = link.trimmed().toUtf8();
        line.replace('\n', ' ').replace('\r', ' ');
        if (line.isEmpty()) continue;
        if (++count > maxLinks) break;
        out += line.left(maxLinkBytes) + '\n';
    }
    return out + '\n';
}

QStringList LinkHandoff::decode(const QByteArray& message) {
    QStringList out;
    for (const QByteArray& line : message.split('\n')) {
        if (line.isEmpty()) break; // the message's end
        if (out.size() == maxLinks) break;
        out << QString::fromUtf8(line.left(maxLinkBytes));
    }
    return out;
}

bool LinkHandoff::handOff(const QStringList& links, int waitMs) {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(waitMs)) return false;
    // Whoever listens there must be this user, or the links stay here.
    if (!sameUser(socket.socketDescriptor())) return false;
    socket.write(encode(links));
    if (!socket.waitForBytesWritten(waitMs)) return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(waitMs)) return false;
        reply += socket.readAll();
        if (reply.size() > acknowledgement.size()) break;
    }
    socket.disconnectFromServer();
    return reply == acknowledgement;
}

bool LinkHandoff::listen() {
    if (server_.isListening()) return true;
    // Before the daemon ever ran its data folder may not be there; made as private as it makes it.
    if (const QString folder = QFileInfo(path_).absolutePath(); !QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Listening with access options puts a new socket in place of any file there, a live
    // app's too: ask first whether somebody answers.
    {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(1000)) return false;
    }
    // A file left by an app that stopped without closing: nobody answered there.
    QLocalServer::removeServer(path_);
    return server_.listen(path_);
}

bool LinkHandoff::handOffOrListen(const QStringList& links) {
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(5000); // on failure go on anyway: a missing handoff is better than no app
    if (handOff(links)) return true;
    listen();
    return false;
}

void LinkHandoff::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        auto read = [this, socket, buffer] {
            *buffer += socket->readAll();
            const bool ended = buffer->endsWith("\n\n") || *buffer == "\n";
            if (!ended) {
                if (buffer->size() > maxMessage) socket->abort();
                return;
            }
            const auto links = decode(*buffer);
            buffer->clear();
            socket->write(acknowledgement);
            socket->flush();
            emit received(links);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) read();
    }
}

} // namespace mgdesktop
