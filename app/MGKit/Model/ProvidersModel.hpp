#pragma once
// A host's agent providers as the host last reported them, searched by name and id, changed by
// one request at a time. Environment values can hold API keys, so their display texts are
// masked unless the user asks to see them.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class ProvidersModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* mask = "\u2022\u2022\u2022\u2022\u2022\u2022";

    explicit ProvidersModel(HostModel& host, QObject* parent = nullptr) : QObject(parent), host_(&host) {}

    HostModel* host() const { return host_; }
    const std::vector<ProviderInfo>& providers() const noexcept { return providers_; }
    bool busy() const noexcept { return busy_; }
    const std::optional<std::string>& error() const noexcept { return error_; }

    std::vector<ProviderInfo> providers(const QString& matching) const { return filtered(providers_, matching); }
    static std::vector<ProviderInfo> filtered(const std::vector<ProviderInfo>& list, const QString& matching);
    bool isHostDefault(const std::string& id) const;
    // "NAME=value" per variable, the value masked unless revealed.
    static std::vector<std::string> envTexts(const ProviderConfig& config, bool revealed = false);

    QCoro::Task<void> load(bool updateCatalog);
    QCoro::Task<bool> save(ProviderConfig config);
    QCoro::Task<bool> reset(std::string id);
    QCoro::Task<void> install(std::string id, bool allowUnverified = false);

signals:
    void providersChanged();
    void busyChanged();
    void errorChanged();

private:
    bool begin();
    QCoro::Task<bool> settle(QCoro::Task<std::vector<ProviderInfo>> request);
    QCoro::Task<bool> loadList(bool updateCatalog);
    QCoro::Task<bool> installing(std::string id, bool allowUnverified);
    void setBusy(bool busy);
    void setError(std::optional<std::string> error);

    QPointer<HostModel> host_;
    std::vector<ProviderInfo> providers_;
    bool busy_ = false;
    std::optional<std::string> error_;
};

} // namespace mgkit
