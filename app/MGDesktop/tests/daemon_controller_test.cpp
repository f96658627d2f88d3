/*
 * Starts real daemon processes over temporary data folders and checks when DaemonController
 * launches one, reuses one, waits for one to end or gives up. The pairing file in the data folder
 * links the steps: a start leaves it there, and tests copy it, change it or plant a stale one
 * before the next start. Pids of started daemons are handed to the sandbox's adopt as soon as they
 * are known. The last test needs no process and feeds text straight to the pairing parser.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "desktop_support.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/json.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace mgdesktop::testing {
namespace {

// A file that cannot be opened reads as empty text, which startedPid relies on while it polls for
// a file not yet written.
std::string readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// Returns void because ASSERT_TRUE needs a void function; a failed open leaves only this helper.
// The mode is set by chmod after the write, so the umask has no say in it: with a umask of 022,
// creating the file as 0666 would give 0644 and the "writable by others" case would test nothing.
void writeFile(const QString& path, const std::string& text, mode_t mode) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
    f.close();
    ::chmod(path.toLocal8Bit().constData(), mode);
}

// The variables a process was started with.
std::vector<std::string> environOf(pid_t pid) {
    // The kernel keeps this as NAME=value entries, each ended by a NUL byte.
    auto text = readAll(QStringLiteral("/proc/%1/environ").arg(pid));
    std::vector<std::string> out;
    // For "A=1\0B=2\0" the entries start at 0 and 4, then at becomes 8, the size, and the loop
    // ends without an empty entry after the last NUL.
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The "=" belongs to the match, so MG_DATA does not match MG_DATA_X=1; rfind from position 0 tests
// only the start of an entry.
bool hasVariable(const std::vector<std::string>& env, const std::string& name) {
    for (const auto& e : env)
        if (e.rfind(name + "=", 0) == 0) return true;
    return false;
}

TEST(DaemonController, LaunchesThenReusesTheDaemonOfItsDataFolder) {
    DaemonSandbox box;
    auto env = box.environment();
    // These three go into the controller's environment so that their absence from the child's
    // shows they were dropped on the way.
    env.insert("MG_DEVICE_KEY", "c2VjcmV0LXNlY3JldC1zZWNyZXQtc2VjcmV0LXNlY3I=");
    env.insert("MG_PROFILE", "someone");
    env.insert("DYLD_INSERT_LIBRARIES", "/nowhere");
    DaemonController daemon(env);
    // Planted before the start, so that the launch has an older log to move to ".1" instead of
    // overwriting it.
    writeFile(daemon.logPath(), "the previous run\n", 0600);

    auto first = await(daemon.ensureRunning());
    box.adopt(first.pid);
    EXPECT_EQ(first.hostName, "test-host");
    EXPECT_TRUE(DaemonController::processExists(first.pid));
    EXPECT_TRUE(DaemonController::portAcceptsConnections(first.port));
    EXPECT_EQ(readAll(daemon.logPath() + ".1"), "the previous run\n");
    EXPECT_TRUE(QFileInfo::exists(daemon.logPath()));

    // Read from the running process itself, so it shows what really reached the daemon.
    auto childEnv = environOf(first.pid);
    EXPECT_FALSE(hasVariable(childEnv, "MG_DEVICE_KEY"));
    EXPECT_FALSE(hasVariable(childEnv, "MG_PROFILE"));
    EXPECT_FALSE(hasVariable(childEnv, "DYLD_INSERT_LIBRARIES"));
    EXPECT_NE(std::find(childEnv.begin(), childEnv.end(), "MG_DATA=" + box.data().toStdString()), childEnv.end());

    // A second start, here or by another controller, finds the same daemon.
    auto again = await(DaemonController(env).ensureRunning());
    // The whole pairing is compared, pid included, so a second daemon would not pass as the first.
    EXPECT_EQ(again, first);
}

// A pairing file is trusted only as its owner wrote it, and only for the host it names.
TEST(DaemonController, ReusesOnlyATrustedFileWhoseHostAnswersWithItsKey) {
    DaemonSandbox box;
    DaemonController original(box.environment());
    auto running = await(original.ensureRunning());
    box.adopt(running.pid);
    // The genuine file is the template for the cases; they change its mode or its key and leave
    // the pid and port of the live daemon in place.
    const auto file = readAll(original.pairingPath());
    auto otherKey = mg_crypto::KeyPair::generate();

    struct Case {
        const char* name;
        mode_t mode;
        bool wrongKey;
        bool reused;
    };
    const Case cases[] = {
        {"private file", 0600, false, true},
        {"writable by others", 0666, false, false},
        {"writable by the group", 0620, false, false},
        {"another host's key", 0600, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a data folder of its own (copy0, copy1 and so on), so a daemon launched
        // for one case leaves no file for the next.
        const QString data = box.path() + QStringLiteral("/copy%1").arg(n++);
        // Parsed afresh for each case, so a replaced key does not carry over.
        auto v = mg_proto::json::parse(file);
        if (c.wrongKey)
            for (auto& m : v.as_object())
                if (m.key == "hostKey") m.value = mgkit::DeviceIdentity::publicKeyText(otherKey);
        std::string text;
        mg_proto::json::write_value(text, v);
        writeFile(data + "/local-pairing.json", text, c.mode);
        DaemonController daemon(box.environment(data));
        daemon.setConfirm(confirmByHandshake(mg_crypto::KeyPair::generate(), "desktop test"));
        auto got = await(daemon.ensureRunning());
        // A refused file leads to a launch, and that new daemon has to be adopted too; the reused
        // one already was.
        if (got.pid != running.pid) box.adopt(got.pid);
        EXPECT_EQ(got.pid == running.pid, c.reused);
    }
}

TEST(DaemonController, LaunchesAnewWhenTheFilesDaemonIsGone) {
    DaemonSandbox box;
    // Forking a child that exits at once and reaping it gives a pid that was real and has ended.
    // Without the waitpid it would stay behind as a zombie. The child leaves by _exit, which skips
    // the exit handlers and buffers it shares with the test program.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // All fields are present and the file is private, so neither its form nor its mode gives a
    // reason to turn it down.
    std::string stale = R"({"hostId":"0123456789abcdef","hostName":"old","hostKey":"AAAA","port":1,"token":"t","pid":)" +
                        std::to_string(gone) + "}";
    writeFile(box.data() + "/local-pairing.json", stale, 0600);
    DaemonController daemon(box.environment());
    auto got = await(daemon.ensureRunning());
    box.adopt(got.pid);
    EXPECT_NE(got.pid, gone);
    EXPECT_EQ(got.hostName, "test-host");
}

TEST(DaemonController, ReportsAMissingExecutableAndADaemonThatNeverComesUp) {
    DaemonSandbox box;
    // Mode 0644 lacks the execute bit: the file exists but does not count as an executable.
    writeFile(box.path() + "/not-executable", "#!/bin/sh\n", 0644);
    {
        auto env = box.environment();
        env.insert("MG_DAEMON_PATH", box.path() + "/not-executable");
        DaemonController daemon(env);
        EXPECT_EQ(mgkit::testing::failureOf(daemon.ensureRunning()), "Could not find the mgd executable.");
        // The next candidate, when there is one, serves instead.
        DaemonController withBundled(env, MGD_BINARY);
        auto got = await(withBundled.ensureRunning());
        box.adopt(got.pid);
        EXPECT_GT(got.port, 0);
    }
    {
        // /bin/false can be run but ends at once and writes no pairing file, so the start runs
        // into startWithin, cut to 400 ms here.
        auto env = box.environment(box.path() + "/quits");
        env.insert("MG_DAEMON_PATH", "/bin/false");
        DaemonController daemon(env);
        daemon.setTimings({.poll = 20ms, .startWithin = 400ms});
        EXPECT_EQ(mgkit::testing::failureOf(daemon.ensureRunning()),
                  "mgd did not start in time. See " + (box.path() + "/quits/mgd.log").toStdString() + ".");
    }
}

// A daemon that starts, notes its pid and never writes its pairing file.
QString silentDaemon(const DaemonSandbox& box) {
    const QString path = box.path() + "/silent-mgd";
    // $$ is the shell's pid, and exec keeps it, so the noted pid is that of the sleep that
    // follows.
    writeFile(path, "#!/bin/sh\necho $$ > \"$MG_DATA/started.pid\"\nexec sleep 60\n", 0755);
    return path;
}

pid_t startedPid(const DaemonSandbox& box) {
    // The leading "0" turns a missing or empty file into 0, where stoi would throw on empty text;
    // "4711\n" becomes "04711\n" and reads as 4711.
    return pid_t(std::stoi("0" + readAll(box.data() + "/started.pid")));
}

TEST(DaemonController, AControllerGoneWhileItsStartWaitsIsNotTouchedAgain) {
    DaemonSandbox box;
    auto env = box.environment();
    env.insert("MG_DAEMON_PATH", silentDaemon(box));
    {
        // Gone while the pairing file is being probed.
        auto daemon = std::make_unique<DaemonController>(env);
        mgkit::testing::Started<LocalPairing> start(daemon->ensureRunning());
        daemon.reset();
        EXPECT_EQ(start.failure(), "The start of mgd was cancelled.");
    }
    {
        // Gone while the launched daemon is awaited.
        auto daemon = std::make_unique<DaemonController>(env);
        // With a minute to start in, a failure right after the reset can only come from the
        // cancelling, not from the timeout.
        daemon->setTimings({.poll = 20ms, .startWithin = 60s});
        mgkit::testing::Started<LocalPairing> start(daemon->ensureRunning());
        // Waiting for the pid makes sure the launch has happened before the controller goes.
        ASSERT_TRUE(spinUntil([&] { return startedPid(box) > 0; }));
        box.adopt(startedPid(box));
        daemon.reset();
        EXPECT_EQ(start.failure(), "The start of mgd was cancelled.");
    }
    {
        // Gone while an old daemon's exit is awaited.
        auto daemon = std::make_unique<DaemonController>(env);
        daemon->setTimings({.exitWithin = 60s});
        // The process launched in the block above is still asleep, so this wait is pending when
        // the controller goes; false says it ended without seeing the exit.
        mgkit::testing::Started<bool> wait(daemon->waitUntilGone(startedPid(box)));
        daemon.reset();
        EXPECT_FALSE(wait.get());
    }
}

// A daemon whose launcher ended before it waits as a zombie of whoever adopted it, reaped or
// not: it has ended. Here the zombie is a child of a process that never reaps: it ends once its
// parent is `sleep`, since the shell before the exec may reap it (on a loaded machine it did).
TEST(DaemonController, AZombieThatIsNotOursCountsAsGone) {
    QProcess holder;
    holder.start("/bin/sh", {"-c", "parent=$$; (while [ \"$(cat /proc/$parent/comm)\" != sleep ]; do sleep 0.01; done) & echo $!; "
                                   "exec sleep 60"});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    const pid_t zombie = pid_t(QString::fromLatin1(holder.readLine()).trimmed().toInt());
    ASSERT_GT(zombie, 0);
    // In /proc's stat the state letter follows the name in parentheses, so ") Z " marks a zombie.
    ASSERT_TRUE(spinUntil([&] { return readAll(QStringLiteral("/proc/%1/stat").arg(zombie)).find(") Z ") != std::string::npos; }, 30s));
    EXPECT_FALSE(DaemonController::processExists(zombie));
    // The counterpart: the living parent still counts as existing.
    EXPECT_TRUE(DaemonController::processExists(pid_t(holder.processId())));
    holder.kill();
    holder.waitForFinished();
}

// Once launching stops, a start launches nothing, and the daemons launched before are named.
TEST(DaemonController, LaunchesNothingOnceLaunchingStopsAndNamesWhatItLaunched) {
    DaemonSandbox box;
    DaemonController daemon(box.environment());
    auto first = await(daemon.ensureRunning());
    box.adopt(first.pid);
    ASSERT_EQ(::kill(first.pid, SIGTERM), 0);
    // The daemon has to be gone first, or a later start could find it alive and show nothing about
    // launching.
    ASSERT_TRUE(await(daemon.waitUntilGone(first.pid)));

    // A launched pid stays in the list after its process has ended.
    EXPECT_EQ(daemon.stopLaunching(), std::vector<pid_t>{first.pid});
    EXPECT_EQ(mgkit::testing::failureOf(daemon.ensureRunning()), "The start of mgd was cancelled.");
    const auto file = LocalPairing::read(daemon.pairingPath());
    EXPECT_TRUE(!file || file->pid == first.pid) << "another daemon was launched";
    // The refused start added nothing, and stopping twice gives the same answer.
    EXPECT_EQ(daemon.stopLaunching(), std::vector<pid_t>{first.pid});
}

TEST(LocalPairing, ReadsOnlyCompleteTypedFiles) {
    // An unknown key such as "extra" does not spoil a file.
    const std::string good = R"({"hostId":"a","hostName":"n","hostKey":"k","port":4000,"token":"t","pid":12,"extra":1})";
    EXPECT_TRUE(LocalPairing::parse(good));
    // The objects each depart from the good one in one field: no pid, a port given as text, a port
    // above 65535, port 0, a negative pid. The last two are no JSON object at all.
    const char* bad[] = {
        R"({"hostId":"a","hostName":"n","hostKey":"k","port":4000,"token":"t"})",
        R"({"hostId":"a","hostName":"n","hostKey":"k","port":"4000","token":"t","pid":12})",
        R"({"hostId":"a","hostName":"n","hostKey":"k","port":70000,"token":"t","pid":12})",
        R"({"hostId":"a","hostName":"n","hostKey":"k","port":0,"token":"t","pid":12})",
        R"({"hostId":"a","hostName":"n","hostKey":"k","port":4000,"token":"t","pid":-3})",
        R"([1,2])",
        "not json",
    };
    for (const char* text : bad) EXPECT_FALSE(LocalPairing::parse(text)) << text;
}

} // namespace
} // namespace mgdesktop::testing
