// The desktop notifications on a private session bus of their own, read back by a notification
// server on that bus: the exact summaries and escaped bodies, replacement by identifier, nothing
// for what is on screen, and a click that opens the target.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <gtest/gtest.h>

#include "client_support.hpp"
#include "MGUI/Notifications/AgentNotifier.hpp"

namespace {

using namespace mgkit::testing;
using mgkit::AgentNotification;
using mgkit::NotificationTarget;

// One Notify call as it came over the bus, without the icon and the expiry time. Notify() fills it
// by position, and three neighbouring fields are strings, so a changed field order would still
// compile and mix them up.
struct Posted {
    QString app, summary, body;
    uint replaces = 0;
    QStringList actions;
    QVariantMap hints;
};

// Stands in for the desktop's notification service. The class info gives the exported interface
// its standard name; without it Qt would make up a name from the class, and calls to
// org.freedesktop.Notifications would find no method.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Posted> posted;
    uint next = 0;

public slots:
    // Qt matches an incoming call by the D-Bus types of these parameters, so the unnamed icon and
    // timeout have to stay in the list.
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        posted.push_back({app, summary, body, replaces, actions, hints});
        // A replacing call keeps its id and uses up no new one. Zero stands for "replaces
        // nothing", so ids start at 1.
        return replaces ? replaces : ++next;
    }

signals:
    void ActionInvoked(uint id, const QString& action);
};

class PrivateBus : public ::testing::Test {
protected:
    // Client and server get separate connections to the same daemon, so calls and signals really
    // cross the bus.
    void SetUp() override {
        // Without forking, the daemon stays the direct child that TearDown() kills. It prints its
        // address on standard output, which is read below.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon_.waitForStarted(5000));
        ASSERT_TRUE(spinUntil([&] { return daemon_.canReadLine(); }, 10s));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        server_ = QDBusConnection::connectToBus(address_, QStringLiteral("notifications-server"));
        ASSERT_TRUE(server_.isConnected());
        // The object is exported before the name is taken, so whoever finds the name finds the
        // object too.
        ASSERT_TRUE(server_.registerObject("/org/freedesktop/Notifications", &fake_, QDBusConnection::ExportAllSlots |
                                                                                         QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(server_.registerService("org.freedesktop.Notifications"));
        client_ = QDBusConnection::connectToBus(address_, QStringLiteral("notifications-client"));
        ASSERT_TRUE(client_.isConnected());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-server"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    // Sends what a server sends when the notification itself is clicked: the id and the action key
    // "default". It leaves on the server's connection, as the owner of the name.
    void click(uint id) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                 "ActionInvoked");
        signal << id << QStringLiteral("default");
        server_.send(signal);
    }

    QProcess daemon_;
    QString address_;
    // QDBusConnection has no default constructor; an unknown name gives an unconnected one until
    // SetUp() assigns the real one.
    QDBusConnection server_{QStringLiteral("none")};
    QDBusConnection client_{QStringLiteral("none")};
    FakeNotificationServer fake_;
};

AgentNotification chatNote(std::string identifier, QString body) {
    AgentNotification n;
    n.identifier = std::move(identifier);
    n.title = QStringLiteral("fix-login \u00b7 Gecko");
    n.body = std::move(body);
    n.sound = true;
    n.thread = "local/w";
    n.target = {NotificationTarget::Chat{{"local", "w"}, "c"}};
    return n;
}

TEST_F(PrivateBus, PostsEscapedBodiesReplacesByIdentifierAndOpensOnClick) {
    mgui::AgentNotifier notifier(client_);
    std::vector<NotificationTarget> opened;
    notifier.open = [&](const NotificationTarget& t) { opened.push_back(t); };
    notifier.isActive = [] { return true; };
    bool onScreen = false;
    notifier.isShowing = [&](const NotificationTarget&) { return onScreen; };

    notifier.post(chatNote("c-needsInput", QStringLiteral("<b>Fix</b> & ship needs your input")));
    ASSERT_TRUE(spinUntil([&] { return fake_.posted.size() == 1; }));
    // A reference into the vector, which later calls make grow, so it is read before the next
    // post.
    const auto& first = fake_.posted[0];
    EXPECT_EQ(first.app, "MossyGecko");
    EXPECT_EQ(first.summary, QStringLiteral("fix-login \u00b7 Gecko"));
    EXPECT_EQ(first.body, "&lt;b&gt;Fix&lt;/b&gt; &amp; ship needs your input");
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_TRUE(first.actions.contains("default"));
    EXPECT_FALSE(first.hints.value("suppress-sound").toBool());

    // The same identifier takes the first one's place; another gets its own.
    spinFor(100ms); // the id reply
    auto quiet = chatNote("c-needsInput", QStringLiteral("again"));
    quiet.sound = false;
    notifier.post(quiet);
    notifier.post(chatNote("c-finished", QStringLiteral("done")));
    ASSERT_TRUE(spinUntil([&] { return fake_.posted.size() == 3; }));
    // The first post sent 0 and was answered with 1, so the repeat sends 1. "c-finished" has no
    // earlier id and sends 0.
    EXPECT_EQ(fake_.posted[1].replaces, 1u);
    EXPECT_TRUE(fake_.posted[1].hints.value("suppress-sound").toBool());
    EXPECT_EQ(fake_.posted[2].replaces, 0u);

    // The chat on screen while the app is in front: nothing.
    onScreen = true;
    notifier.post(chatNote("c-failed", QStringLiteral("x")));
    // A call that must not come cannot be waited for, so a wrong one gets 200 ms to show up.
    spinFor(200ms);
    EXPECT_EQ(fake_.posted.size(), 3u);

    // A click on the first one opens its chat; a click on an unknown id opens nothing.
    click(1);
    click(99);
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }));
    // Leaves time for the click on 99, sent second, to open something by mistake.
    spinFor(100ms);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (NotificationTarget{NotificationTarget::Chat{{"local", "w"}, "c"}}));
}

TEST(AgentNotifier, WithoutABusNothingHappens) {
    mgui::AgentNotifier notifier(QDBusConnection(QStringLiteral("no-such-bus")));
    EXPECT_FALSE(notifier.hasBus());
    notifier.post(chatNote("x", QStringLiteral("y"))); // no call, no crash
    // The ampersand has to be escaped before the brackets; the other way round "<" would end as
    // "&amp;lt;".
    EXPECT_EQ(mgui::AgentNotifier::escaped(QStringLiteral("a<b>&c")), "a&lt;b&gt;&amp;c");
}

} // namespace

#include "agent_notifier_test.moc"
