/*
 * Checks where the device key comes from, how the fallback keychain keeps it, and what child
 * processes and profiles see of it. The fixture clears MG_DEVICE_KEY and points the keychain at a
 * new temporary folder before each test, so a first load finds neither a variable nor an item. The
 * key tests load more than once and compare public keys, which tells a reused key from a new one.
 * The keychain settings and the environment belong to the whole process, so they must be set
 * before the first load.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "client_support.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "MGKit/Crypto/Keychain.hpp"
#include "mg_crypto/base64.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using testing::await;

// Every test here runs on fallback files in a folder of its own, with MG_DEVICE_KEY as it found it.
class DeviceIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("MG_DEVICE_KEY");
        // Kept apart from the value because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing.
        hadKey_ = qEnvironmentVariableIsSet("MG_DEVICE_KEY");
        qunsetenv("MG_DEVICE_KEY");
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir_.path() + "/keychain");
    }
    void TearDown() override {
        if (hadKey_)
            qputenv("MG_DEVICE_KEY", saved_);
        else
            qunsetenv("MG_DEVICE_KEY");
        Keychain::setFallbackFolder({});
    }
    // The fallback store keeps one file per item, named service, dot, account.
    QString itemPath() const {
        return dir_.path() + "/keychain/" + DeviceIdentity::keychainService + "." + DeviceIdentity::keychainAccount;
    }
    QTemporaryDir dir_;
    QByteArray saved_;
    bool hadKey_ = false;
};

TEST_F(DeviceIdentityTest, FirstStartMakesAKeyThatLaterStartsReuse) {
    auto first = await(DeviceIdentity::load(Keychain::shared()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(itemPath()).constData(), &st), 0);
    // The mask drops the file type bits; what remains must let the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(await(DeviceIdentity::load(Keychain::shared())).public_key(), first.public_key());
    // Padded base64 turns 32 bytes into 11 groups of 4 characters, hence 44.
    EXPECT_EQ(DeviceIdentity::publicKeyText(first).size(), 44u);
}

TEST_F(DeviceIdentityTest, TheEnvironmentKeyWinsWithoutTouchingTheStore) {
    std::array<std::uint8_t, 32> secret{};
    secret.fill(7);
    qputenv("MG_DEVICE_KEY", QByteArray::fromStdString(mg_crypto::base64_encode(secret)));
    auto k = await(DeviceIdentity::load(Keychain::shared()));
    EXPECT_EQ(k.public_key(), mg_crypto::KeyPair::from_secret_bytes(secret).public_key());
    EXPECT_FALSE(QFile::exists(itemPath()));

    // Text that does not decode is passed over: load falls back to the store and makes an item
    // there.
    qputenv("MG_DEVICE_KEY", "not base64!");
    auto stored = await(DeviceIdentity::load(Keychain::shared()));
    EXPECT_TRUE(QFile::exists(itemPath()));
    EXPECT_NE(stored.public_key(), k.public_key());

    // Decodable text of the wrong length is an error instead, with no fallback; 31 and 33 sit on
    // either side of the required 32.
    for (std::size_t n : {31u, 33u}) {
        std::vector<std::uint8_t> wrong(n, 1);
        qputenv("MG_DEVICE_KEY", QByteArray::fromStdString(mg_crypto::base64_encode(wrong)));
        EXPECT_THROW(await(DeviceIdentity::load(Keychain::shared())), Error) << n;
    }
}

TEST_F(DeviceIdentityTest, KeychainItemsReplaceAndVanish) {
    auto k = Keychain::shared();
    EXPECT_FALSE(await(k->read("svc", "acct")));
    await(k->write("one", "svc", "acct"));
    await(k->write("two", "svc", "acct"));
    EXPECT_EQ(await(k->read("svc", "acct")), QByteArray("two"));
    EXPECT_EQ(QDir(dir_.path() + "/keychain").entryList(QDir::Files).size(), 1);
    await(k->remove("svc", "acct"));
    // Removing an item that is already gone must not throw.
    await(k->remove("svc", "acct"));
    EXPECT_FALSE(await(k->read("svc", "acct")));
}

TEST_F(DeviceIdentityTest, ChildProcessesGetNeitherTheKeyNorTheProfile) {
    QProcessEnvironment env;
    env.insert("MG_DEVICE_KEY", "secret");
    env.insert("MG_PROFILE", "work");
    env.insert("PATH", "/bin");
    auto child = DeviceIdentity::childEnvironment(env);
    EXPECT_FALSE(child.contains("MG_DEVICE_KEY"));
    EXPECT_FALSE(child.contains("MG_PROFILE"));
    EXPECT_EQ(child.value("PATH"), "/bin");
    EXPECT_EQ(DeviceProfile::prefixFor(std::nullopt), "mg.default.");
    EXPECT_EQ(DeviceProfile::prefixFor(QString("work")), "mg.work.");
    EXPECT_EQ(DeviceProfile::prefixFor(QString("")), "mg..");
    EXPECT_TRUE(DeviceProfile::defaultsPrefix().startsWith("mg."));
    EXPECT_TRUE(DeviceProfile::defaultsPrefix().endsWith("."));
    EXPECT_EQ(DeviceProfile::key("hostRecords"), DeviceProfile::defaultsPrefix() + "hostRecords");
}

} } // namespace
} // namespace mgkit
