#pragma once
// One app per user and data folder. The first start listens on a local socket; a later start
// with the same data folder hands its links (mossygecko://…) to it and quits, and the running
// app opens them and comes to the front.
//
// The socket lives in the user's runtime folder (else the data folder, else the temporary
// folder under a name with the user id), is readable only by its owner, and both ends check that
// the other runs as the same user: a socket another user left in a shared folder gets no links.
// What arrives is held to a few links of bounded length; the running app still treats each as
// outside input (a pairing link is only proposed).

#include <cstdint>
#include <optional>

#include <QLocalServer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace mgdesktop {

class LinkHandoff : public QObject {
    Q_OBJECT

public:
    static constexpr int maxLinks = 32;
    static constexpr int maxLinkBytes = 8192;

    // The socket's path for the data folder of `env` (the daemon's rule: MG_DATA, …).
    static QString socketPath(const QProcessEnvironment& env);
    static QString socketPath(const QString& dataDirectory, const QString& runtimeDirectory);

    explicit LinkHandoff(QString socketPath, QObject* parent = nullptr);
    ~LinkHandoff() override;

    // Hands the links to the app already running for this socket and waits for it to take
    // them; false when none runs (or it is another user's), and this process should become the
    // running app with listen(). Blocking; meant for before the event loop runs.
    bool handOff(const QStringList& links, int waitMs = 3000);
    // Becomes the running app: a socket file left by an app that is gone is replaced.
    bool listen();
    // handOff() or else listen(), under a lock, so two starts at once do not both listen.
    // True when the links went to a running app.
    bool handOffOrListen(const QStringList& links);
    bool isListening() const { return server_.isListening(); }
    const QString& path() const noexcept { return path_; }

    // The lines of a handoff message, without blank ones, at most maxLinks, each cut at
    // maxLinkBytes; the message ends at an empty line.
    static QByteArray encode(const QStringList& links);
    static QStringList decode(const QByteArray& message);

signals:
    // A later start came with these links (possibly none: it only asks to be shown).
    void received(const QStringList& links);

private:
    void accept();

    QString path_;
    QLocalServer server_;
};

// The user id on the other end of a connected local socket; none when it cannot be told.
std::optional<std::uint32_t> peerUserId(qintptr socketDescriptor);

} // namespace mgdesktop
