#include "MGKit/Crypto/Keychain.hpp"

#include <QStandardPaths>

#include "MGKit/Client/Async.hpp"

namespace mgkit {

namespace {

QString& fallbackOverride() {
    static QString folder;
    return folder;
}

bool& systemStoreSetting() {
    // Without a session bus no Secret Service can answer; asking would only wait.
    static bool enabled = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    return enabled;
}

// The system store's answer: none when it has none to give (no store, or no answer in time).
struct SystemAnswer {
    bool answered = false;
    std::optional<QByteArray> data;
};

QCoro::Task<std::optional<QByteArray>> withoutData(QCoro::Task<void> call) {
    co_await call;
    co_return std::nullopt;
}

// Runs apart from its caller: a store that answers after the limit finds the answer taken.
QCoro::Task<void> askSystem(QCoro::Task<std::optional<QByteArray>> call, OneShot<SystemAnswer> out) {
    try {
        auto data = co_await call;
        out.offer(SystemAnswer{true, std::move(data)});
    } catch (const KeyStoreUnavailable&) {
        out.offer(SystemAnswer{});
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

struct Keychain::Shared {
    std::shared_ptr<KeyStore> system; // none: switched off
    std::shared_ptr<KeyStore> fallback;
    Clock* clock;
    bool followSetting;

    KeyStore* systemStore() const { return followSetting && !systemStoreSetting() ? nullptr : system.get(); }

    // Starts the call on the system store at once and waits for it, at most `answerWithin`.
    QCoro::Task<SystemAnswer> ask(QCoro::Task<std::optional<QByteArray>> call) {
        OneShot<SystemAnswer> answer;
        askSystem(std::move(call), answer);
        auto limit = clock->after(answerWithin, [answer] { answer.offer(SystemAnswer{}); });
        co_return co_await answer;
    }
};

Keychain::Keychain(std::shared_ptr<KeyStore> system, std::shared_ptr<KeyStore> fallback, Clock& clock)
    : s_(std::make_shared<Shared>()) {
    s_->followSetting = !system;
    s_->system = system ? std::move(system) : std::make_shared<SecretServiceStore>();
    s_->fallback = fallback ? std::move(fallback) : std::make_shared<FileKeyStore>();
    s_->clock = &clock;
}

std::shared_ptr<Keychain> Keychain::shared() {
    static auto keychain = std::make_shared<Keychain>();
    return keychain;
}

QString Keychain::fallbackFolder() {
    if (!fallbackOverride().isEmpty()) return fallbackOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/keychain");
}

void Keychain::setFallbackFolder(const QString& folder) { fallbackOverride() = folder; }

void Keychain::setSystemStoreEnabled(bool enabled) { systemStoreSetting() = enabled; }

// Each call holds the shared part, not the keychain: it may outlive it.
QCoro::Task<std::optional<QByteArray>> Keychain::read(QString service, QString account) {
    auto s = s_;
    if (auto* system = s->systemStore()) {
        auto answer = co_await s->ask(system->read(service, account));
        if (answer.data) co_return answer.data;
    }
    co_return co_await s->fallback->read(service, account);
}

QCoro::Task<void> Keychain::write(QByteArray data, QString service, QString account) {
    auto s = s_;
    if (auto* system = s->systemStore()) {
        auto answer = co_await s->ask(withoutData(system->write(data, service, account)));
        if (answer.answered) {
            co_await s->fallback->remove(service, account); // one copy only
            co_return;
        }
    }
    co_await s->fallback->write(data, service, account);
}

QCoro::Task<void> Keychain::remove(QString service, QString account) {
    auto s = s_;
    if (auto* system = s->systemStore()) co_await s->ask(withoutData(system->remove(service, account)));
    co_await s->fallback->remove(service, account);
}

} // namespace mgkit
