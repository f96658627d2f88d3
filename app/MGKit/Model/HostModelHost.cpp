// Host-level actions: browser control, host settings, updates, the Unity editor and stopping the
// daemon. A null reply to a setting keeps the value that was sent: the host took it.
#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

// Sends host-level requests and keeps the replies that describe the host's state. The methods that
// store a reply take a QPointer to the model before the await and test it afterwards, because the
// model can be destroyed while the request is under way. Browser control and settings are then
// stored through assign, named with their change signal, while update replies go through
// storeUpdate. The Unity and shutdown calls only send and store nothing.
QCoro::Task<void> HostModel::loadBrowserControl() {
    QPointer<HostModel> self(this);
    auto control = co_await request<std::optional<BrowserControl>>(HostRequest::browserControlGet);
    if (self) assign(browserControl_, std::move(control), &HostModel::browserControlChanged);
}

QCoro::Task<void> HostModel::setBrowserControl(bool enabled) {
    QPointer<HostModel> self(this);
    auto control = co_await request<std::optional<BrowserControl>>(HostRequest::browserControlSet(enabled));
    if (!self) co_return;
    if (!control) {
        // Starting from the held record keeps its other fields; only enabled is replaced. With
        // none held, a default record is used.
        control = browserControl_.value_or(BrowserControl{});
        control->enabled = enabled;
    }
    assign(browserControl_, std::move(control), &HostModel::browserControlChanged);
}

QCoro::Task<void> HostModel::setHostSettings(HostSettings settings) {
    QPointer<HostModel> self(this);
    // The settings are copied into the request, not moved, because they are needed after the await
    // when the reply is null.
    auto r = HostRequest::hostSettingsSet(settings);
    auto stored = co_await request<std::optional<HostSettings>>(std::move(r));
    if (self) assign(hostSettings_, stored ? std::move(stored) : std::optional(std::move(settings)), &HostModel::hostSettingsChanged);
}

void HostModel::storeUpdate(const HostUpdate& update) {
    // The info is tested again here because it can be gone by the time a reply arrives; the update
    // is then dropped. An equal update emits no signal.
    if (!info_ || info_->update == update) return;
    info_->update = update;
    emit infoChanged();
}

// Without host info there is no host to ask: that is the connection's failure, not a no-op.
QCoro::Task<void> HostModel::checkForUpdate() {
    if (!info_) throw HostConnectionError::closed();
    QPointer<HostModel> self(this);
    auto update = co_await request<HostUpdate>(HostRequest::hostUpdateCheck);
    if (self) storeUpdate(update);
}

QCoro::Task<void> HostModel::installUpdate(bool now) {
    if (!info_) throw HostConnectionError::closed();
    QPointer<HostModel> self(this);
    auto update = co_await request<HostUpdate>(HostRequest::hostUpdateInstall(now));
    if (self) storeUpdate(update);
}

QCoro::Task<void> HostModel::performUnityEditorAction(UnityEditorAction action, std::string workspaceId) {
    // Every action other than open quits the editor, so a new enum value would need a branch of
    // its own.
    if (action == UnityEditorAction::open)
        co_await openUnity(std::move(workspaceId));
    else
        co_await quitUnity(std::move(workspaceId));
}

QCoro::Task<void> HostModel::openUnity(std::string workspaceId) { co_await send(HostRequest::unityOpen(std::move(workspaceId))); }

QCoro::Task<void> HostModel::quitUnity(std::string workspaceId) { co_await send(HostRequest::unityQuit(std::move(workspaceId))); }

QCoro::Task<void> HostModel::setUnityPlayMode(UnityPlayMode mode, std::string workspaceId) {
    co_await send(HostRequest::unitySetPlayMode(std::move(workspaceId), mode));
}

QCoro::Task<void> HostModel::shutdownDaemon() { co_await send(HostRequest::daemonShutdown); }

} // namespace mgkit
