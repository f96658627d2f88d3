// The host directory against two real mgd daemons on their own data folders: the local host
// first, a second host paired by link, saved records without tokens, introductions, network
// changes, held confirmations, and removal that unpairs this device.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "directory_support.hpp"
#include "host_model_support.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Crypto/Keychain.hpp"
#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;

struct Directory : ::testing::Test {
    QTemporaryDir dir;
    QString settings() const { return dir.filePath("prefs.ini"); }
    DirectoryPreferences prefs(QString prefix = QStringLiteral("mg.test.")) const { return DirectoryPreferences(settings(), prefix); }

    Directory() {
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir.filePath("keychain"));
        qunsetenv("MG_DEVICE_KEY");
    }
    std::optional<json::Value> saved(const QString& key, QString prefix = QStringLiteral("mg.test.")) const {
        return prefs(prefix).decode(key);
    }
    static void quicken(HostDirectory& d) {
        for (auto* h : d.hosts()) h->setTimings(quick());
    }
};

TEST_F(Directory, TwoRealHostsPairIntroduceFollowTheNetworkAndUnpairOnRemoval) {
    Daemon local, remote;
    HostDirectory d("test device", prefs());
    await(d.start());
    EXPECT_TRUE(d.hosts().empty());
    auto* l = d.add(local.localRecord(), true);
    l->setTimings(quick());
    d.pair(linkTo(remote));
    ASSERT_EQ(d.hostCount(), 2);
    auto* r = d.hosts()[1];
    r->setTimings(quick());
    EXPECT_EQ(d.hosts()[0], l);
    EXPECT_EQ(d.host(remote.hostId()), r);
    EXPECT_EQ(d.host("local"), l);
    EXPECT_FALSE(d.host("nope"));
    // A context naming an unknown host falls back to the first host, the local one.
    EXPECT_EQ(d.currentLogin(LoginContext{std::string("nope"), std::nullopt, std::nullopt}),
              (ClaudeLoginRef{"local", std::nullopt}));

    // The token stays out of the settings file, in the key store until it is spent.
    QFile file(settings());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto text = file.readAll();
    EXPECT_FALSE(text.contains("token")) << text.toStdString();
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    ASSERT_TRUE(spinUntil([&] { return l->isConnected() && r->isConnected(); }, 60s)) << r->state().reason.toStdString();
    EXPECT_FALSE(r->record().pairingToken); // spent on the first connection
    ASSERT_TRUE(spinUntil([&] {
        return !await(Keychain::shared()->read("orvel.mossy.gecko.pairing-token", QString::fromStdString(remote.hostId())));
    }));
    auto records = HostRecord::readList(json::to_text(*saved("hostRecords")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, remote.hostId());
    EXPECT_EQ(records[0].hostKey, remote.hostKey());

    // Network: a key seen before changes nothing; a new one restarts the remote host, never the
    // local one. (Without a network backend the first key is only recorded.)
    const int localRuns = l->connections(), remoteRuns = r->connections();
    d.networkChanged(HostDirectory::currentNetworkKey());
    d.networkChanged(HostDirectory::currentNetworkKey());
    EXPECT_EQ(r->connections(), remoteRuns);
    d.networkChanged("another network");
    ASSERT_TRUE(spinUntil([&] { return r->connections() == remoteRuns + 1 && r->isConnected(); }));
    EXPECT_EQ(l->connections(), localRuns);

    // A link with another key for the known host waits for the user and changes nothing.
    const auto otherKey = DeviceIdentity::publicKeyText(mg_crypto::KeyPair::generate());
    d.pair(linkTo(remote, otherKey));
    ASSERT_EQ(d.pendingPairings().size(), 1u);
    const auto& pending = d.pendingPairings()[0];
    EXPECT_TRUE(pending.keyChanged());
    EXPECT_NE(pending.oldFingerprint, pending.newFingerprint);
    EXPECT_EQ(pending.oldFingerprint, hostKeyFingerprint(remote.hostKey()));
    EXPECT_EQ(pending.oldFingerprint->size(), 39); // "abcd ef01 2345 6789 abcd ef01 2345 6789"
    EXPECT_EQ(r->record().hostKey, remote.hostKey());
    EXPECT_TRUE(d.rejectPairing(remote.hostId()));
    EXPECT_TRUE(d.pendingPairings().empty());
    EXPECT_EQ(d.hostCount(), 2);

    // A second directory on the same settings finds the remote host again, already keyed.
    {
        HostDirectory again("test device", prefs());
        await(again.start());
        ASSERT_EQ(again.hostCount(), 1);
        EXPECT_EQ(again.hosts()[0]->record().hostKey, remote.hostKey());
        EXPECT_FALSE(again.hosts()[0]->record().pairingToken);
    }

    // Removing the connected host asks it to forget this device, then stops it.
    const auto me = DeviceIdentity::publicKeyText(*d.identity());
    auto paired = [&] {
        auto list = ask<std::vector<Device>>(remote, HostRequest::devicesList);
        return std::any_of(list.begin(), list.end(), [&](const Device& x) { return x.publicKey == me; });
    };
    EXPECT_TRUE(paired());
    QPointer<HostModel> gone(r);
    d.removeHost(remote.hostId());
    EXPECT_EQ(d.hostCount(), 1);
    EXPECT_TRUE(HostRecord::readList(json::to_text(*saved("hostRecords"))).empty());
    ASSERT_TRUE(spinUntil([&] { return !gone || !gone->hasConnection(); }));
    EXPECT_FALSE(paired());
    EXPECT_TRUE(l->isConnected());
}

TEST_F(Directory, LinksThatDoNotReadOrComeFromOutsideChangeNothingUntilConfirmed) {
    Daemon remote;
    HostDirectory d("test device", prefs());
    EXPECT_THROW(d.pair(linkTo(remote)), Error); // no identity before start()
    EXPECT_FALSE(d.currentLogin(LoginContext{}));
    EXPECT_TRUE(d.unhealthyHosts().empty());
    EXPECT_FALSE(d.hasNoProjects()); // no host at all
    EXPECT_TRUE(d.rateLimitSources(std::nullopt).empty());
    await(d.start());
    for (auto bad : {QStringLiteral("https://example.com/pair?host=a"), QStringLiteral("mossygecko://pair?host=local&key=AAAA&token=t"),
                     QString()}) {
        EXPECT_THROW(d.pair(bad), Error) << bad.toStdString();
    }
    EXPECT_FALSE(saved("hostRecords"));
    EXPECT_EQ(d.hostCount(), 0);

    d.pair(linkTo(remote), PairingSource::outside);
    ASSERT_EQ(d.pendingPairings().size(), 1u);
    EXPECT_FALSE(d.pendingPairings()[0].knownHost);
    EXPECT_EQ(d.hostCount(), 0);
    EXPECT_FALSE(saved("hostRecords"));
    EXPECT_TRUE(d.confirmPairing(remote.hostId()));
    ASSERT_EQ(d.hostCount(), 1);
    EXPECT_FALSE(d.confirmPairing(remote.hostId()));
    auto* r = d.hosts()[0];
    r->setTimings(quick());
    ASSERT_TRUE(spinUntil([&] { return r->isConnected(); }, 60s)) << r->state().reason.toStdString();
    EXPECT_TRUE(d.hasNoProjects());
    EXPECT_TRUE(d.unhealthyHosts().empty());

    // Removing a host that is not connected sends nothing and stops it at once.
    remote.stop();
    ASSERT_TRUE(spinUntil([&] { return !r->isConnected(); }));
    EXPECT_EQ(d.unhealthyHosts(), std::vector<HostModel*>{r});
    EXPECT_FALSE(d.hasNoProjects()); // no host is connected
    QPointer<HostModel> gone(r);
    d.removeHost(remote.hostId());
    EXPECT_EQ(d.hostCount(), 0);
    EXPECT_TRUE(!gone || !gone->hasConnection());
}

TEST_F(Directory, SidebarValuesPersistPerProfileAndBadSavedDataFallsBack) {
    {
        HostDirectory d("t", prefs());
        EXPECT_TRUE(d.sidebarDefinition().is_null());
        EXPECT_TRUE(d.collapsedGroups().empty());
        int changes = 0;
        QObject::connect(&d, &HostDirectory::collapsedGroupsChanged, [&] { ++changes; });
        d.setCollapsedGroups({"g1", "g2"});
        d.setCollapsedGroups({"g1", "g2"}); // written again, nobody told
        EXPECT_EQ(changes, 1);
        QSettings(settings(), QSettings::IniFormat).remove("mg.test.collapsedGroups");
        d.setCollapsedGroups({"g1", "g2"});
        EXPECT_TRUE(saved("collapsedGroups"));
        d.setSidebarAppearance(json::parse(R"({"hiddenRowInfo":["host"],"hiddenFolders":[]})"));
    }
    HostDirectory same("t", prefs());
    EXPECT_EQ(same.collapsedGroups(), (std::set<std::string>{"g1", "g2"}));
    EXPECT_FALSE(same.sidebarAppearance().is_null());
    HostDirectory other("t", prefs(QStringLiteral("mg.other.")));
    EXPECT_TRUE(other.collapsedGroups().empty());

    // Saved records that do not read: no host, and start succeeds.
    QSettings(settings(), QSettings::IniFormat).setValue("mg.test.hostRecords", "[{\"id\":");
    HostDirectory corrupt("t", prefs());
    await(corrupt.start());
    EXPECT_EQ(corrupt.hostCount(), 0);

    // A device key of the wrong length fails the start; one that is not base64 is ignored.
    QSettings(settings(), QSettings::IniFormat)
        .setValue("mg.test.hostRecords", QString::fromStdString(HostRecord::writeList(
                                             {HostRecord{"0123456789abcdef", "h", std::nullopt, {QUrl("ws://127.0.0.1:1/")},
                                                         std::nullopt, std::nullopt, false}})));
    qputenv("MG_DEVICE_KEY", QByteArray(31, 'k').toBase64());
    HostDirectory badKey("t", prefs());
    EXPECT_ANY_THROW(await(badKey.start()));
    EXPECT_EQ(badKey.hostCount(), 0);
    qputenv("MG_DEVICE_KEY", "not base64 at all!");
    HostDirectory ignored("t", prefs());
    await(ignored.start());
    EXPECT_EQ(ignored.hostCount(), 1);
    qunsetenv("MG_DEVICE_KEY");
}

TEST(SectionBadges, CountsCombineAndAttentionWins) {
    EXPECT_EQ(SectionBadge::counting(0), SectionBadge::none());
    EXPECT_EQ(SectionBadge::counting(-3), SectionBadge::none());
    EXPECT_FALSE(SectionBadge::none().text());
    EXPECT_EQ(SectionBadge::none().summary(), "0 unread");
    EXPECT_EQ(SectionBadge::counting(4).text(), QStringLiteral("4"));
    EXPECT_EQ(SectionBadge::attention().text(), QStringLiteral("!"));
    EXPECT_EQ(SectionBadge::attention().summary(), "Needs attention");
    std::vector<SectionBadge> badges{SectionBadge::counting(2), SectionBadge::none(), SectionBadge::counting(3)};
    EXPECT_EQ(SectionBadge::combining(badges), SectionBadge::counting(5));
    badges.insert(badges.begin() + 1, SectionBadge::attention());
    EXPECT_EQ(SectionBadge::combining(badges), SectionBadge::attention());
    EXPECT_EQ(SectionBadge::combining({}), SectionBadge::none());
}

TEST(WorkspaceSelectionText, SplitsAtTheFirstSlashOnly) {
    struct Case {
        const char* text;
        std::optional<WorkspaceSelection> expected;
    };
    const std::vector<Case> cases{
        {"h/w", WorkspaceSelection{"h", "w"}},
        {"h/w/x", WorkspaceSelection{"h", "w/x"}},
        {"hw", std::nullopt},
        {"/w", std::nullopt},
        {"h/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkspaceSelection::fromItemId(c.text), c.expected) << c.text;
    WorkspaceSelection s{"host", "a/b"};
    EXPECT_EQ(WorkspaceSelection::fromItemId(s.itemId()), s);
}

TEST(FolderPaths, ContainParentAndTitle) {
    FolderPath ab({"A", "B"}), abc({"A", "B", "C"}), ac({"A", "C"}), a({"A"});
    EXPECT_TRUE(ab.contains(abc));
    EXPECT_TRUE(ab.contains(ab));
    EXPECT_FALSE(ab.contains(ac));
    EXPECT_FALSE(ab.contains(a));
    EXPECT_FALSE(abc.contains(ab));
    EXPECT_FALSE(a.parent());
    EXPECT_EQ(ab.parent(), a);
    EXPECT_EQ(abc.title(), QString::fromUtf8("A \u203A B \u203A C"));
}

} } // namespace
} // namespace mgkit::testing
