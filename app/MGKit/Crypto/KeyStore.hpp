#pragma once
// Secret items addressed by a service and an account. Every call is asynchronous: the system's
// store answers over D-Bus, late or never, and nothing may wait for it inside the GUI thread's
// event handling. A missing item is never an error.

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

class KeychainError : public Error {
public:
    explicit KeychainError(const QString& text) : Error(QStringLiteral("Keychain: ") + text) {}
};

// Thrown by a store that does not exist here (no Secret Service, no backend); a caller with a
// fallback uses it instead.
class KeyStoreUnavailable : public Error {
public:
    KeyStoreUnavailable() : Error(QStringLiteral("No key store answers.")) {}
};

class KeyStore {
public:
    virtual ~KeyStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // Replaces any earlier item of the same service and account.
    virtual QCoro::Task<void> write(QByteArray data, QString service, QString account) = 0;
    virtual QCoro::Task<void> remove(QString service, QString account) = 0;
};

// Items as files readable only by the user, one per item, in a folder of their own.
class FileKeyStore : public KeyStore {
public:
    // `folder` empty: Keychain::fallbackFolder() at the time of each call.
    explicit FileKeyStore(QString folder = {}) : folder_(std::move(folder)) {}
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<void> write(QByteArray data, QString service, QString account) override;
    QCoro::Task<void> remove(QString service, QString account) override;

private:
    QString folder() const;
    QString folder_;
};

// The Secret Service through QtKeychain; KeyStoreUnavailable where it has no backend.
class SecretServiceStore : public KeyStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<void> write(QByteArray data, QString service, QString account) override;
    QCoro::Task<void> remove(QString service, QString account) override;
};

} // namespace mgkit
