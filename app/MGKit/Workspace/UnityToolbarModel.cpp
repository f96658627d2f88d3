/*
 * Derives the toolbar's Unity state from the host model and the workspace id, and sends editor and
 * play requests back to the host. A new host, a new id and four host signals all lead to
 * refresh(), which rebuilds the controls and emits only when something differs. Requests are
 * coroutines that can outlast this object or the host, so they hold guarded pointers and their own
 * copy of the id.
 */
#include "MGKit/Workspace/UnityToolbarModel.hpp"

#include "MGKit/Workspace/Perform.hpp"

namespace mgkit {

void UnityToolbarModel::setHost(HostModel* host) {
    if (host == host_) return;
    // Cut before the new host is watched, so that the former one causes no more refreshes.
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    host_ = host;
    if (host)
        for (auto signal : {&HostModel::unityStatesChanged, &HostModel::projectsChanged, &HostModel::workspacesChanged,
                            &HostModel::infoChanged})
            watches_.push_back(connect(host, signal, this, &UnityToolbarModel::refresh));
    emit inputsChanged();
    refresh();
}

void UnityToolbarModel::setWorkspaceId(const QString& id) {
    if (id.toStdString() == workspaceId_) return;
    workspaceId_ = id.toStdString();
    emit inputsChanged();
    refresh();
}

// Without a host, with an unknown workspace id or with no controls offered, `controls` stays empty
// and default controls are stored.
void UnityToolbarModel::refresh() {
    std::optional<UnityControls> controls;
    if (host_)
        if (auto w = host_->workspaces().find(workspaceId_); w != host_->workspaces().end())
            controls = host_->unityControls(w->second);
    const auto made = controls ? UnityControlsModel::make(*controls) : UnityControlsModel{};
    // shows_ is compared as well, because offered controls may equal the default ones and the
    // change still has to be announced.
    if (made == controls_ && controls.has_value() == shows_) return;
    controls_ = made;
    shows_ = controls.has_value();
    emit controlsChanged();
}

QString UnityToolbarModel::playColor() const {
    if (controls_.playMode == UnityPlayMode::Playing) return QStringLiteral("green");
    if (controls_.playMode == UnityPlayMode::Paused) return QStringLiteral("orange");
    return {};
}

void UnityToolbarModel::setActionError(const QString& e) {
    if (e == actionError_) return;
    actionError_ = e;
    emit actionErrorChanged();
}

void UnityToolbarModel::useEditor() {
    auto action = controls_.editorAction();
    QPointer<HostModel> host = host_;
    if (!action || !host || editorRequested_) return;
    editorRequested_ = true;
    emit controlsChanged();
    QPointer<UnityToolbarModel> self(this);
    // Everything is passed as a parameter: those are copied into the coroutine's frame, while
    // captures would be gone with the temporary lambda at the first wait.
    [](QPointer<UnityToolbarModel> self, QPointer<HostModel> host, UnityEditorAction a, std::string id) -> QCoro::Task<void> {
        QString failure;
        try {
            if (host) co_await host->performUnityEditorAction(a, id);
        } catch (...) {
            // Nothing awaits this task, so the error has to become text here or it would be lost.
            failure = QString::fromStdString(describe(std::current_exception()));
        }
        // This object may have been destroyed during the wait, so no member is touched before this
        // test.
        if (!self) co_return;
        self->editorRequested_ = false;
        emit self->controlsChanged();
        if (!failure.isEmpty()) self->setActionError(failure);
    }(self, host, *action, workspaceId_);
}

void UnityToolbarModel::setPlayMode(UnityPlayMode mode) {
    QPointer<HostModel> host = host_;
    if (!host) return;
    performReporting<UnityToolbarModel>(this, [host, mode, id = workspaceId_]() -> QCoro::Task<void> {
        if (host) co_await host->setUnityPlayMode(mode, id);
    }, &UnityToolbarModel::setActionError);
}

// Asks canPlay() again because QML can call this whatever its button shows.
void UnityToolbarModel::play() {
    if (canPlay()) setPlayMode(controls_.playAction().target);
}

void UnityToolbarModel::stop() {
    if (canStop()) setPlayMode(UnityPlayMode::Stopped);
}

} // namespace mgkit
