// The key store answers late or never: nothing waits for it inside the event handling, the
// keychain falls back to its file at the answer limit, and the directory keeps its hosts and
// tokens right whatever happens while a call is out.
#include <array>

#include <QTemporaryDir>

#include "client_support.hpp"
#include "directory_support.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Crypto/Keychain.hpp"
#include "mg_crypto/base64.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;

// A store whose every call waits until the test answers it (or forever).
class HeldStore : public KeyStore {
public:
    std::map<QString, QByteArray> items;
    int waiting = 0;
    int mostWaiting = 0;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override {
        co_await hold();
        auto it = items.find(service + '.' + account);
        if (it == items.end()) co_return std::nullopt;
        co_return it->second;
    }
    QCoro::Task<void> write(QByteArray data, QString service, QString account) override {
        co_await hold();
        items[service + '.' + account] = data;
    }
    QCoro::Task<void> remove(QString service, QString account) override {
        co_await hold();
        items.erase(service + '.' + account);
    }
    // Answers every call that waits now.
    void release() {
        for (auto& h : std::exchange(held_, {})) h.offer(true);
    }
    // Answers until nothing asks any more.
    bool drain() {
        return spinUntil([&] {
            release();
            return waiting == 0;
        });
    }

private:
    QCoro::Task<void> hold() {
        OneShot<bool> answer;
        held_.push_back(answer);
        mostWaiting = std::max(mostWaiting, ++waiting);
        co_await answer;
        --waiting;
    }
    std::vector<OneShot<bool>> held_;
};

const QString tokenService = QStringLiteral("orvel.mossy.gecko.pairing-token");

// One key per host id, so a second link for a host changes only its token.
std::string pairingLinkFor(const std::string& hostId, const std::string& token) {
    std::array<std::uint8_t, 32> secret{};
    secret.fill(std::uint8_t(hostId.front()));
    const auto key = mg_crypto::KeyPair::from_secret_bytes(secret);
    return "mossygecko://pair?host=" + hostId + "&name=box&key=" + urlSafe(mg_crypto::base64_encode(key.public_key())) +
           "&token=" + token + "&addr=127.0.0.1:9";
}

QCoro::Task<bool> written(KeyStore& store, QByteArray data) {
    co_await store.write(std::move(data), "svc", "acct");
    co_return true;
}

QCoro::Task<bool> started(HostDirectory& d) {
    co_await d.start();
    co_return true;
}

struct KeyStoreFixture : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock;
    std::shared_ptr<HeldStore> system = std::make_shared<HeldStore>();
    std::shared_ptr<FileKeyStore> file = std::make_shared<FileKeyStore>(dir.filePath("keychain"));
    Keychain keychain{system, file, clock};
};

TEST_F(KeyStoreFixture, ASystemStoreThatNeverAnswersGivesWayToTheFileAtTheLimit) {
    await(file->write("from the file", "svc", "acct"));
    Started<std::optional<QByteArray>> reading(keychain.read("svc", "acct"));
    clock.advance(Keychain::answerWithin - 1ms);
    spinFor(30ms);
    EXPECT_FALSE(reading.done());
    clock.advance(1ms);
    EXPECT_EQ(reading.get(), QByteArray("from the file"));

    // A write that gets no answer lands in the file; the late answer changes nothing.
    Started<bool> writing(written(keychain, "new"));
    clock.advance(Keychain::answerWithin);
    EXPECT_TRUE(writing.get());
    EXPECT_EQ(await(file->read("svc", "acct")), QByteArray("new"));
    system->drain();
    EXPECT_EQ(await(file->read("svc", "acct")), QByteArray("new"));
}

TEST_F(KeyStoreFixture, ASystemStoreThatAnswersLateWithinTheLimitIsTheOneUsed) {
    system->items["svc.acct"] = "from the system";
    await(file->write("from the file", "svc", "acct"));
    Started<std::optional<QByteArray>> reading(keychain.read("svc", "acct"));
    clock.advance(Keychain::answerWithin - 1ms);
    system->release();
    EXPECT_EQ(reading.get(), QByteArray("from the system"));

    // A write the system store takes leaves no second copy in the file.
    Started<bool> writing(written(keychain, "new"));
    ASSERT_TRUE(system->drain());
    EXPECT_TRUE(writing.get());
    EXPECT_EQ(system->items["svc.acct"], QByteArray("new"));
    EXPECT_FALSE(await(file->read("svc", "acct")));
}

struct HeldDirectory : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
    DirectoryPreferences prefs() const { return DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."); }
    std::unique_ptr<HostDirectory> make() {
        auto d = std::make_unique<HostDirectory>("t", prefs());
        d->setKeyStore(store);
        d->setIdentity(mg_crypto::KeyPair::generate());
        return d;
    }
    std::vector<std::string> savedIds() const {
        std::vector<std::string> ids;
        if (auto v = prefs().decode("hostRecords"))
            for (const auto& r : HostRecord::readList(json::to_text(*v))) ids.push_back(r.id);
        return ids;
    }
};

TEST_F(HeldDirectory, TokensFollowPairingsAndRemovalsMadeWhileTheStoreIsSlow) {
    auto d = make();
    await(d->start());
    d->pair(QString::fromStdString(pairingLinkFor("aaaaaaaaaaaaaaaa", "token-a")));
    d->pair(QString::fromStdString(pairingLinkFor("bbbbbbbbbbbbbbbb", "token-b")));
    d->pair(QString::fromStdString(pairingLinkFor("cccccccccccccccc", "token-c")));
    // The store has not answered once; the directory and its saved records are already right.
    EXPECT_EQ(d->hostCount(), 3);
    d->removeHost("aaaaaaaaaaaaaaaa");
    d->pair(QString::fromStdString(pairingLinkFor("bbbbbbbbbbbbbbbb", "token-b2")));
    EXPECT_EQ(savedIds(), (std::vector<std::string>{"bbbbbbbbbbbbbbbb", "cccccccccccccccc"}));
    EXPECT_EQ(store->waiting, 1);

    ASSERT_TRUE(store->drain());
    EXPECT_EQ(store->mostWaiting, 1); // one call at a time
    EXPECT_EQ(store->items, (std::map<QString, QByteArray>{{tokenService + ".bbbbbbbbbbbbbbbb", "token-b2"},
                                                          {tokenService + ".cccccccccccccccc", "token-c"}}));

    // The next start reads each token back; the store answering late holds the hosts back, and a
    // directory gone meanwhile is left alone.
    auto again = make();
    Started<bool> starting(started(*again));
    EXPECT_EQ(again->hostCount(), 0);
    ASSERT_TRUE(store->drain());
    EXPECT_TRUE(starting.get());
    ASSERT_EQ(again->hostCount(), 2);
    EXPECT_EQ(again->hosts()[0]->record().pairingToken, "token-b2");
    EXPECT_EQ(again->hosts()[1]->record().pairingToken, "token-c");

    auto gone = make();
    Started<bool> abandoned(started(*gone));
    gone.reset();
    ASSERT_TRUE(store->drain());
    EXPECT_TRUE(abandoned.get());
}

TEST_F(HeldDirectory, AStoreThatNeverAnswersHoldsNothingUp) {
    auto d = make();
    await(d->start());
    d->pair(QString::fromStdString(pairingLinkFor("aaaaaaaaaaaaaaaa", "token-a")));
    d->pair(QString::fromStdString(pairingLinkFor("bbbbbbbbbbbbbbbb", "token-b")));
    EXPECT_EQ(d->hostCount(), 2);
    EXPECT_EQ(savedIds(), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb"}));
    d->removeHost("aaaaaaaaaaaaaaaa");
    EXPECT_EQ(savedIds(), (std::vector<std::string>{"bbbbbbbbbbbbbbbb"}));
    // The directory goes while its call is still out; the answer that comes after finds nobody.
    d.reset();
    ASSERT_TRUE(store->drain());
}

} } // namespace
} // namespace mgkit::testing
