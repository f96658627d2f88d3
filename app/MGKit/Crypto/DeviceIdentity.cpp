/*
 * Finds or makes the device's key pair and derives the names and environment that depend on the
 * profile. load goes through its sources in a fixed order and stops at the first that yields a
 * key; fromBytes checks the bytes from the environment and from the store alike.
 */
#include "MGKit/Crypto/DeviceIdentity.hpp"

#include <algorithm>
#include <array>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/primitives.hpp"

namespace mgkit {

namespace {

mg_crypto::KeyPair fromBytes(const mg_crypto::Bytes& bytes) {
    // Must come before the copy, which would run past the end of the 32-byte array with longer
    // input.
    if (bytes.size() != 32) throw Error(std::string("The device key must be 32 bytes."));
    std::array<std::uint8_t, 32> secret{};
    std::copy(bytes.begin(), bytes.end(), secret.begin());
    auto key = mg_crypto::KeyPair::from_secret_bytes(secret);
    mg_crypto::wipe(secret);
    return key;
}

} // namespace

QCoro::Task<mg_crypto::KeyPair> DeviceIdentity::load(std::shared_ptr<KeyStore> store) {
    if (qEnvironmentVariableIsSet("MG_DEVICE_KEY")) {
        const auto text = qEnvironmentVariable("MG_DEVICE_KEY").toStdString();
        // Stays empty only when decoding fails, and the store is then asked. Text that decodes to
        // another length reaches fromBytes and throws.
        std::optional<mg_crypto::Bytes> decoded;
        try {
            decoded = mg_crypto::base64_decode(text);
        } catch (const mg_crypto::DecodeError&) {
            // Not base64: as if unset.
        }
        if (decoded) co_return fromBytes(*decoded);
    }
    // Only a store that answers "no item" leads on to a new key. A failing read throws to the
    // caller, so an existing key that could not be read is not replaced.
    if (auto stored = co_await store->read(keychainService, keychainAccount))
        co_return fromBytes(mg_crypto::Bytes(stored->begin(), stored->end()));
    auto key = mg_crypto::KeyPair::generate();
    auto secret = key.secret_bytes();
    QByteArray data(reinterpret_cast<const char*>(secret.data()), static_cast<qsizetype>(secret.size()));
    // Stored before it is returned: if the write throws, the caller gets no key that would be gone
    // at the next start.
    co_await store->write(data, keychainService, keychainAccount);
    data.fill('\0');
    co_return key;
}

std::string DeviceIdentity::publicKeyText(const mg_crypto::KeyPair& key) {
    return mg_crypto::base64_encode(key.public_key());
}

QProcessEnvironment DeviceIdentity::childEnvironment(QProcessEnvironment env) {
    env.remove(QStringLiteral("MG_DEVICE_KEY"));
    env.remove(QStringLiteral("MG_PROFILE"));
    return env;
}

const QString& DeviceProfile::defaultsPrefix() {
    // Evaluated at the first call only; later changes to the variable have no effect.
    static const QString prefix = prefixFor(qEnvironmentVariableIsSet("MG_PROFILE")
                                                ? std::optional<QString>(qEnvironmentVariable("MG_PROFILE"))
                                                : std::nullopt);
    return prefix;
}

QString DeviceProfile::prefixFor(const std::optional<QString>& profile) {
    // "work" gives "mg.work." and an unset variable gives "mg.default.".
    return QStringLiteral("mg.") + profile.value_or(QStringLiteral("default")) + QStringLiteral(".");
}

} // namespace mgkit
