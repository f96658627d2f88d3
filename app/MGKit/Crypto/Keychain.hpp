#pragma once
// Secret items addressed by a service and an account: the system's secret store (Secret Service
// through QtKeychain) and, where none answers, a file readable only by the user in the app's
// config folder. A missing item is never an error.

#include <optional>

#include <QByteArray>
#include <QString>

#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

class KeychainError : public Error {
public:
    explicit KeychainError(const QString& text) : Error(QStringLiteral("Keychain: ") + text) {}
};

class Keychain {
public:
    static std::optional<QByteArray> read(const QString& service, const QString& account);
    // Replaces any earlier item of the same service and account.
    static void write(const QByteArray& data, const QString& service, const QString& account);
    static void remove(const QString& service, const QString& account);

    // Where fallback items live: "keychain" in the app's config folder unless set.
    static QString fallbackFolder();
    static void setFallbackFolder(const QString& folder);
    // Off: only the fallback files are used (tests, and hosts without a session bus).
    static void setSystemStoreEnabled(bool enabled);
};

} // namespace mgkit
