/*
 * Runs each provider request through one path: begin() claims the model, the host call is made,
 * and settle() awaits it and publishes the outcome. Every request is answered with a full provider
 * list, which replaces the held one when it differs. busy_ spans the whole trip, so a request made
 * meanwhile returns false without being sent. A failure leaves the held list as it was and puts
 * its text in error_.
 */
#include "MGKit/Model/ProvidersModel.hpp"

#include "MGKit/Client/HostConnectionError.hpp"

namespace mgkit {

std::vector<ProviderInfo> ProvidersModel::filtered(const std::vector<ProviderInfo>& list, const QString& matching) {
    if (matching.isEmpty()) return list;
    std::vector<ProviderInfo> out;
    for (const auto& p : list) {
        // Name and id are joined by a space, so one query can span both: "al x" finds a provider
        // named "Local" with the id "x1".
        const auto searched = QString::fromStdString(p.config.name + " " + p.config.id);
        if (searched.contains(matching, Qt::CaseInsensitive)) out.push_back(p);
    }
    return out;
}

bool ProvidersModel::isHostDefault(const std::string& id) const {
    return std::any_of(providers_.begin(), providers_.end(),
                       [&](const ProviderInfo& p) { return p.config.id == id && p.hostDefault; });
}

std::vector<std::string> ProvidersModel::envTexts(const ProviderConfig& config, bool revealed) {
    std::vector<std::string> out;
    // The mask has a fixed length, so it does not show how long the value is.
    for (const auto& [name, value] : config.env) out.push_back(name + "=" + (revealed ? value : std::string(mask)));
    return out;
}

void ProvidersModel::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged();
}

void ProvidersModel::setError(std::optional<std::string> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    emit errorChanged();
}

// False means another request is running, and then that request's state stays untouched. On true
// the caller must see that busy is cleared again, which settle() or the closed-host branch does.
bool ProvidersModel::begin() {
    if (busy_) return false;
    setBusy(true);
    setError(std::nullopt);
    return true;
}

QCoro::Task<bool> ProvidersModel::settle(QCoro::Task<std::vector<ProviderInfo>> request) {
    // The model may be destroyed while the request is awaited. The guard lives in the coroutine's
    // own frame, so it can be tested afterwards before any member is touched.
    QPointer<ProvidersModel> self(this);
    std::optional<std::vector<ProviderInfo>> list;
    std::optional<std::string> failure;
    try {
        list = co_await std::move(request);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return false;
    if (list && providers_ != *list) {
        providers_ = std::move(*list);
        emit providersChanged();
    }
    // On success failure is empty, which clears the error. Busy is released last, so a listener to
    // busyChanged already finds the new list and error in place.
    setError(failure);
    setBusy(false);
    co_return !failure;
}

// Busy is tested and set before anything is sent, with no suspension in between.
#define MG_PROVIDERS_REQUEST(call)                                                                                     \
    if (!begin()) co_return false;                                                                                     \
    if (!host_) {                                                                                                      \
        setError(std::string(HostConnectionError::closed().what()));                                                   \
        setBusy(false);                                                                                                \
        co_return false;                                                                                               \
    }                                                                                                                  \
    co_return co_await settle(host_->call)

QCoro::Task<bool> ProvidersModel::loadList(bool updateCatalog) { MG_PROVIDERS_REQUEST(providers(updateCatalog)); }
QCoro::Task<bool> ProvidersModel::save(ProviderConfig config) { MG_PROVIDERS_REQUEST(saveProvider(std::move(config))); }
QCoro::Task<bool> ProvidersModel::reset(std::string id) { MG_PROVIDERS_REQUEST(resetProvider(std::move(id))); }
QCoro::Task<bool> ProvidersModel::installing(std::string id, bool allowUnverified) {
    MG_PROVIDERS_REQUEST(installProvider(std::move(id), allowUnverified));
}
#undef MG_PROVIDERS_REQUEST

// The result is dropped here; a caller learns of a failure through error().
QCoro::Task<void> ProvidersModel::load(bool updateCatalog) { co_await loadList(updateCatalog); }
QCoro::Task<void> ProvidersModel::install(std::string id, bool allowUnverified) {
    co_await installing(std::move(id), allowUnverified);
}

} // namespace mgkit
