// A second start of the app hands its links to the running one and quits; one user's socket
// never takes another user's links.
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/App/LinkHandoff.hpp"
#include "desktop_support.hpp"

namespace mgdesktop::testing {
namespace {

// The tests drive LinkHandoff from both ends of a Unix socket: one instance listens, a second
// instance, a forked child or the real program sends links, and the `received` signal shows what
// arrived. The listening side answers from the event loop of the test's own thread, so a test that
// expects a delivery keeps that loop turning while the sender runs in another thread or process.
// Data and runtime folders are temporary and new for each test, so its socket path cannot meet
// that of an app in real use.
class LinkHandoffTest : public ::testing::Test {
protected:
    QString path() const { return LinkHandoff::socketPath(data_.path(), runtime_.path()); }

    QTemporaryDir data_, runtime_;
};

TEST(LinkHandoffMessage, KeepsLinksInOrderAndBounded) {
    struct Case {
        const char* name;
        QStringList links;
        QStringList expected;
    };
    // The prefix has 20 characters, so this link is 20 over the limit. It is plain ASCII, so
    // cutting by characters and by bytes gives the same result.
    const QString longLink = "mossygecko://pair?x=" + QString(LinkHandoff::maxLinkBytes, 'a');
    QStringList many;
    for (int i = 0; i < LinkHandoff::maxLinks + 5; ++i) many << QString("mossygecko://n%1").arg(i);
    const Case cases[] = {
        {"none", {}, {}},
        {"in order", {"mossygecko://a", "mossygecko://b"}, {"mossygecko://a", "mossygecko://b"}},
        {"blank ones dropped", {"", "  ", "mossygecko://a"}, {"mossygecko://a"}},
        {"line breaks do not split a link", {"mossygecko://a\nmossygecko://b"}, {"mossygecko://a mossygecko://b"}},
        {"long one cut", {longLink}, {longLink.left(LinkHandoff::maxLinkBytes)}},
        {"at most so many", many, many.mid(0, LinkHandoff::maxLinks)},
    };
    // A line break separates links and an empty line ends the message. A break inside a link
    // therefore has to become a space, and an empty link written as its own line would cut off the
    // links after it.
    for (const auto& c : cases) EXPECT_EQ(LinkHandoff::decode(LinkHandoff::encode(c.links)), c.expected) << c.name;
    // Whatever follows the end of the message is not read.
    EXPECT_EQ(LinkHandoff::decode("mossygecko://a\n\nmossygecko://b\n\n"), QStringList{"mossygecko://a"});
}

TEST_F(LinkHandoffTest, TheSocketBelongsToOneUserAndDataFolder) {
    QTemporaryDir otherData;
    // A trailing slash must not change the path, or a second start that spells its data folder
    // differently would miss the running app.
    EXPECT_EQ(path(), LinkHandoff::socketPath(data_.path() + "/", runtime_.path()));
    EXPECT_NE(path(), LinkHandoff::socketPath(otherData.path(), runtime_.path()));
    EXPECT_TRUE(path().startsWith(runtime_.path() + "/")) << path().toStdString();
    EXPECT_TRUE(path().contains(QString::number(::getuid())));
    // Without a runtime folder it lives in the data folder.
    EXPECT_TRUE(LinkHandoff::socketPath(data_.path(), "").startsWith(data_.path() + "/"));
    // A runtime folder that does not exist counts as none, since no socket file could be created
    // in it.
    EXPECT_TRUE(LinkHandoff::socketPath(data_.path(), "/no/such/folder").startsWith(data_.path() + "/"));
}

TEST_F(LinkHandoffTest, ASecondInstanceHandsItsLinksToTheFirst) {
    LinkHandoff first(path());
    // False means nobody took the links, so this instance is now the running app and listens.
    ASSERT_FALSE(first.handOffOrListen({"mossygecko://ignored"}));
    ASSERT_TRUE(first.isListening());
    QSignalSpy received(&first, &LinkHandoff::received);

    // The sending threads write this plain bool, and the test reads it only after join(), which
    // orders the two accesses.
    bool handed = false;
    std::thread second([&] {
        LinkHandoff h(path());
        handed = h.handOff({"mossygecko://pair?a=1", "mossygecko://friend?b=2"});
    });
    // wait() turns the event loop that `first` needs to answer. It returns false after 30 seconds,
    // so a lost message fails at the count below instead of hanging; the isEmpty() check covers a
    // signal that came before the wait.
    while (received.isEmpty() && received.wait(30000)) {
    }
    second.join();
    EXPECT_TRUE(handed);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), (QStringList{"mossygecko://pair?a=1", "mossygecko://friend?b=2"}));

    // A start without links still reaches the running app, which then comes to the front.
    std::thread third([&] { handed = LinkHandoff(path()).handOff({}); });
    while (received.count() < 2 && received.wait(30000)) {
    }
    third.join();
    EXPECT_TRUE(handed);
    ASSERT_EQ(received.count(), 2);
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(LinkHandoffTest, NobodyListeningOrAStaleSocketFileMakesThisTheRunningApp) {
    EXPECT_FALSE(LinkHandoff(path()).handOff({"mossygecko://a"}));
    {
        // An app that stopped without closing leaves its socket file behind.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const auto name = QFile::encodeName(path() + ".stale");
        // The name is copied without its terminator; the zeroed address supplies it.
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        // Binding creates the file, but listen() is never called on this socket and closing it
        // does not remove the file, so later connections are refused.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(path() + ".stale"));
        LinkHandoff stale(path() + ".stale");
        // The file alone must not pass for a running app: handOff has to fail when nobody answers
        // behind it.
        EXPECT_FALSE(stale.handOff({}));
        // Binding to an existing path fails, so listen() has to clear the leftover file first. The
        // live socket below must be told apart from this case and left alone.
        EXPECT_TRUE(stale.listen());
    }
    // A second listener on a live socket does not take it over.
    LinkHandoff first(path());
    ASSERT_TRUE(first.listen());
    LinkHandoff second(path());
    EXPECT_FALSE(second.listen());
}

TEST_F(LinkHandoffTest, AnotherUserGetsNoHearing) {
    // Only root can switch to another user id, so the test is skipped for everyone else.
    if (::getuid() != 0) GTEST_SKIP() << "needs to become another user";
    LinkHandoff first(path());
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &LinkHandoff::received);
    // Even where the file lets anyone connect, the peer's user is checked.
    ::chmod(QFile::encodeName(path()).constData(), 0777);
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0755);
    const auto name = QFile::encodeName(path());
    const pid_t child = ::fork();
    // The child uses only plain system calls and a name encoded before the fork, and leaves
    // through _exit, so it runs no destructors or exit handlers copied from the test process.
    // Codes 3 to 5 mark a failed set-up, apart from the verdict 0 or 1.
    if (child == 0) {
        // The group goes first: once the user id is no longer root's, changing the group would be
        // refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(4);
        const char message[] = "mossygecko://pair?evil=1\n\n";
        if (::write(fd, message, sizeof message - 1) < 0) ::_exit(5);
        char reply[8];
        // This blocks until the server answers or closes. A close gives 0 and an error gives -1,
        // and both count as refused.
        const auto n = ::read(fd, reply, sizeof reply);
        ::_exit(n > 0 ? 1 : 0); // an answer means it was taken
    }
    // A failed fork gives -1, which waitpid would take to mean any child.
    ASSERT_GT(child, 0);
    int status = -1;
    // The server runs on this thread's event loop while the child waits for its answer.
    while (::waitpid(child, &status, WNOHANG) == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // One more pass delivers what was still queued when the child exited, so a late `received`
    // would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0);
}

#ifdef MOSSYGECKO_BINARY
TEST_F(LinkHandoffTest, TheProgramStartedAgainHandsOverAndQuits) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MG_DATA", data_.path());
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    // The path comes from the same environment the program is started with, so both sides arrive
    // at the same socket.
    LinkHandoff running(LinkHandoff::socketPath(env));
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LinkHandoff::received);

    QProcess app;
    app.setProcessEnvironment(env);
    QSignalSpy finished(&app, &QProcess::finished);
    app.start(MOSSYGECKO_BINARY, {"mossygecko://pair?from=second"});
    // Waiting on the spy serves both sides: it notices the program's exit and lets `running`
    // answer it. QProcess::waitForFinished would not turn this loop.
    while (finished.isEmpty() && finished.wait(60000)) {
    }
    ASSERT_EQ(finished.count(), 1) << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"mossygecko://pair?from=second"});
    // It started no daemon of its own.
    EXPECT_FALSE(QFile::exists(data_.path() + "/mgd.log"));
}
#endif

#if defined(MOSSYGECKO_BINARY) && defined(MG_SOURCE_DIR_FROM_PROGRAM)
// The desktop entry as the set-up installs it for the user: it is valid, names the scheme, the
// window's class and this build's program, and the command it runs for a link (directly, and
// through xdg-open where that is installed) hands the link to the running app.
TEST_F(LinkHandoffTest, TheDesktopEntryHandsASchemeLinkToTheRunningApp) {
    const QString source = MG_BESIDE_PROGRAM(MG_SOURCE_DIR_FROM_PROGRAM);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MG_DATA", data_.path());
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    // With data and config folders under the temporary home, the installed entry stays out of the
    // user's own set-up, and lookups find no handler from the system's folders.
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_DIRS", home.path() + "/data");
    // xdg-open's own way, as on a plain X session: no desktop of its own, no session bus.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "DBUS_SESSION_BUS_ADDRESS", "BROWSER"})
        env.remove(name);
    if (!env.contains("DISPLAY")) env.insert("DISPLAY", ":0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    // This blocks without turning the event loop, so it suits only commands that need no answer
    // from `running`; the starts that hand over a link use spinUntil instead.
    const auto run = [&](const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    run(source + "/scripts/desktop-entry", {MOSSYGECKO_BINARY});
    const QString entry = home.path() + "/data/applications/mossygecko.desktop";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> keys;
    // Each line is split at its first '=', so a value may contain more of them. "MimeType=x"
    // splits at 8; group headers have no '=' and are skipped.
    for (const auto& line : QString::fromUtf8(file.readAll()).split('\n'))
        if (auto eq = line.indexOf('='); eq > 0) keys[line.left(eq)] = line.mid(eq + 1);
    EXPECT_EQ(keys["MimeType"], "x-scheme-handler/mossygecko;");
    EXPECT_EQ(keys["StartupWMClass"], "MossyGecko"); // the window's class: the application's name
    EXPECT_EQ(keys["Icon"], "mossygecko");
    EXPECT_TRUE(QFile::exists(home.path() + "/data/icons/hicolor/scalable/apps/mossygecko.svg"));
    const QString exec = keys["Exec"];
    ASSERT_TRUE(exec.endsWith(" %u")) << exec.toStdString();
    // Drops the three characters of " %u", the placeholder a launcher replaces with the link, and
    // leaves the bare program path.
    const QString program = exec.chopped(3);
    EXPECT_EQ(QFileInfo(program).canonicalFilePath(), QFileInfo(MOSSYGECKO_BINARY).canonicalFilePath());
    if (const auto validate = QStandardPaths::findExecutable("desktop-file-validate"); !validate.isEmpty()) {
        EXPECT_EQ(run(validate, {entry}), "");
        EXPECT_EQ(run(validate, {source + "/packaging/linux/mossygecko.desktop"}), "");
    }

    LinkHandoff running(LinkHandoff::socketPath(env));
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LinkHandoff::received);
    const QString link = "mossygecko://pair?from=desktop-entry";
    QProcess direct;
    direct.setProcessEnvironment(env);
    direct.start(program, {link});
    ASSERT_TRUE(spinUntil([&] { return received.count() == 1; }, 60s)) << direct.readAllStandardError().toStdString();
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{link});
    EXPECT_TRUE(direct.waitForFinished(30000));

    const auto mime = QStandardPaths::findExecutable("xdg-mime");
    const auto open = QStandardPaths::findExecutable("xdg-open");
    // Without both tools the test ends here, with the direct start already checked.
    if (mime.isEmpty() || open.isEmpty()) return;
    EXPECT_EQ(run(mime, {"query", "default", "x-scheme-handler/mossygecko"}), "mossygecko.desktop");
    QProcess opened;
    opened.setProcessEnvironment(env);
    // The added parameter tells this link from the direct one, as the spy still holds the first
    // delivery and the count goes on to 2.
    opened.start(open, {link + "&via=xdg-open"});
    ASSERT_TRUE(spinUntil([&] { return received.count() == 2; }, 60s)) << opened.readAllStandardError().toStdString();
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList{link + "&via=xdg-open"});
    EXPECT_TRUE(opened.waitForFinished(30000));
}
#endif

} // namespace
} // namespace mgdesktop::testing
