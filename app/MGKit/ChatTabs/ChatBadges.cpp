/*
 * Derives the Unity badge and the keep-in-review toggle of one workspace from the host's records.
 * Both models hold only a host pointer and a workspace id, look the state up on each read, and
 * pass the host's change signal on as their own. A toggle goes out to the host and is not stored
 * here, so the button changes only once the host's record does.
 */
#include "MGKit/ChatTabs/ChatBadges.hpp"

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/UnityControlsModel.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

namespace {
// Dropped: the button keeps showing the workspace record's flag.
QCoro::Task<void> dropKeepInReviewFailure(QCoro::Task<void> task) {
    try {
        // The task is a by-value parameter, so the coroutine's own frame keeps it alive while this
        // waits.
        co_await std::move(task);
    } catch (const std::exception&) {
    }
}
} // namespace

// The order of the checks is the precedence: a running library copy hides the editor's state, and
// an open editor hides the skipped-library notice.
std::optional<UnityBadgeText> unityBadge(const UnityState& state) {
    using mg_proto::domain::UnityPlayMode;
    const QString secondary = QStringLiteral("secondary");
    if (state.copyingLibrary) return UnityBadgeText{QStringLiteral("Copying Library"), QStringLiteral("square.on.square.dashed"), secondary, true};
    if (state.editor) {
        // An editor that reports no play mode counts as stopped and gets the plain badge with its
        // version.
        const auto mode = state.editor->playMode.value_or(UnityPlayMode::Stopped);
        if (mode == UnityPlayMode::Playing) return UnityBadgeText{QStringLiteral("Unity is playing"), QStringLiteral("play.fill"), QStringLiteral("green"), false};
        if (mode == UnityPlayMode::Paused) return UnityBadgeText{QStringLiteral("Unity is paused"), QStringLiteral("pause.fill"), QStringLiteral("orange"), false};
        return UnityBadgeText{QStringLiteral("Open in Unity ") + qs(state.editor->version), QStringLiteral("cube"), secondary, false};
    }
    if (state.librarySkipped)
        return UnityBadgeText{QString::fromLatin1(UnityControlsModel::librarySkippedNotice),
                              QString::fromLatin1(UnityControlsModel::librarySkippedSymbol), secondary, false};
    return std::nullopt;
}

UnityBadgeModel::UnityBadgeModel(QObject* parent) : QObject(parent) {}

void UnityBadgeModel::setHost(HostModel* host) {
    if (host_ == host) return;
    // Without this the former host would go on triggering `changed` here.
    disconnect(watch_);
    host_ = host;
    if (host_) watch_ = connect(host_, &HostModel::unityStatesChanged, this, &UnityBadgeModel::changed);
    emit changed();
}

void UnityBadgeModel::setWorkspaceId(const QString& id) {
    if (id.toStdString() == workspaceId_) return;
    workspaceId_ = id.toStdString();
    emit changed();
}

std::optional<UnityBadgeText> UnityBadgeModel::badge() const {
    // `host_` is a QPointer, so it also turns null when the host is destroyed, and the badge then
    // disappears.
    if (!host_) return std::nullopt;
    auto it = host_->unityStates().find(workspaceId_);
    return it == host_->unityStates().end() ? std::nullopt : unityBadge(it->second);
}

KeepInReviewModel::KeepInReviewModel(QObject* parent) : QObject(parent) {}

void KeepInReviewModel::setHost(HostModel* host) {
    if (host_ == host) return;
    disconnect(watch_);
    host_ = host;
    if (host_) watch_ = connect(host_, &HostModel::workspacesChanged, this, &KeepInReviewModel::changed);
    emit inputsChanged();
    emit changed();
}

void KeepInReviewModel::setWorkspaceId(const QString& id) {
    if (id.toStdString() == workspaceId_) return;
    workspaceId_ = id.toStdString();
    // The host and id properties notify through `inputsChanged`, the flag and its texts through
    // `changed`; a new id can alter both. The connection stays, as it covers all workspaces of the
    // host.
    emit inputsChanged();
    emit changed();
}

bool KeepInReviewModel::isOn() const {
    if (!host_) return false;
    auto w = host_->workspaces().find(workspaceId_);
    return w != host_->workspaces().end() && w->second.keepInReview;
}

void KeepInReviewModel::toggle() {
    if (!host_ || workspaceId_.empty()) return;
    WorkspacePatch patch;
    // For a workspace the host does not list, `isOn()` is false, so this sends true.
    patch.keepInReview = !isOn();
    auto task = host_->updateWorkspace(workspaceId_, std::move(patch));
    dropKeepInReviewFailure(std::move(task));
}

} // namespace mgkit
