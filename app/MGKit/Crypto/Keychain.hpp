#pragma once
// The app's key store: the system's secret store and, where none answers in time, a file
// readable only by the user in the app's config folder.

#include <chrono>
#include <memory>

#include "MGKit/Client/Clock.hpp"
#include "MGKit/Crypto/KeyStore.hpp"

namespace mgkit {

class Keychain : public KeyStore {
public:
    // How long the system's store has for one answer before the file serves instead.
    static constexpr std::chrono::milliseconds answerWithin{5000};

    // `system` none: the Secret Service (unless switched off, below).
    explicit Keychain(std::shared_ptr<KeyStore> system = nullptr, std::shared_ptr<KeyStore> fallback = nullptr,
                      Clock& clock = Clock::system());
    // The one the app uses.
    static std::shared_ptr<Keychain> shared();

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<void> write(QByteArray data, QString service, QString account) override;
    QCoro::Task<void> remove(QString service, QString account) override;

    // Where fallback items live: "keychain" in the app's config folder unless set.
    static QString fallbackFolder();
    static void setFallbackFolder(const QString& folder);
    // Off: only the fallback files are used (tests, and hosts without a session bus).
    static void setSystemStoreEnabled(bool enabled);

private:
    struct Shared;
    std::shared_ptr<Shared> s_;
};

} // namespace mgkit
