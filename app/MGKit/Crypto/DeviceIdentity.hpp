#pragma once
// The device's long-lived X25519 key, and the prefix of the app's user-defaults keys.

#include <optional>
#include <string>

#include <QProcessEnvironment>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Crypto/KeyStore.hpp"

#include "mg_crypto/keys.hpp"

namespace mgkit {

class DeviceIdentity {
public:
    static inline const QString keychainService = QStringLiteral("orvel.mossy.gecko.device-key");
    static inline const QString keychainAccount = QStringLiteral("default");

    // MG_DEVICE_KEY (standard base64 of the 32 secret bytes) when it decodes; else the key
    // store's item; else a new key stored there. A key of another length than 32 bytes fails.
    static QCoro::Task<mg_crypto::KeyPair> load(std::shared_ptr<KeyStore> store);
    // Standard base64 of the public key, as hosts list the device.
    static std::string publicKeyText(const mg_crypto::KeyPair& key);
    // The environment for a child process (the daemon): the device key and the profile stay here.
    static QProcessEnvironment childEnvironment(QProcessEnvironment env);
};

class DeviceProfile {
public:
    // "mg." + MG_PROFILE (or "default") + "."; fixed for the life of the process.
    static const QString& defaultsPrefix();
    static QString key(const QString& name) { return defaultsPrefix() + name; }
    // The prefix for a value of MG_PROFILE (none: the variable is not set).
    static QString prefixFor(const std::optional<QString>& profile);
};

} // namespace mgkit
