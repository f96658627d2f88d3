/*
 * Works out what the settings of one host can offer for its friends account, and carries out the
 * copying of an account from another host. host() and source() look their models up anew on every
 * call, so the getters follow the directory without a cache. copy() starts the coroutine
 * runCopy(), and isCopying_ spans the time between the two. Each change of the model's own state
 * is followed by changed.
 */
#include "MGDesktop/Friends/HostAccountModel.hpp"

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Directory/HostDirectory.hpp"

namespace mgdesktop {

HostAccountModel::HostAccountModel(QObject* parent) : FriendsPart(parent) {}

void HostAccountModel::setHostId(const QString& id) {
    if (id == hostId_) return;
    hostId_ = id;
    // Both signals are needed: hostId notifies through inputsChanged, while state, titles and
    // identifier depend on the host but notify through changed.
    emit inputsChanged();
    emit changed();
}

mgkit::HostModel* HostAccountModel::host() const {
    return app_ ? app_->hosts()->host(hostId_.toStdString()) : nullptr;
}

mgkit::HostModel* HostAccountModel::source() const {
    auto* h = host();
    return h ? directory().accountSource(*h) : nullptr;
}

QString HostAccountModel::identifier() const {
    auto* h = host();
    return QStringLiteral("host-account-") + (h ? h->hostNameText() : QString());
}

QString HostAccountModel::state() const {
    auto* h = host();
    if (!h) return QStringLiteral("none");
    // The order decides: an own account wins over a copy, and a copy over creating a handle. A
    // host without an account, but with a source to copy from, is "copy" even if friends() is set.
    if (h->account()) return QStringLiteral("handle");
    if (source()) return QStringLiteral("copy");
    if (h->friends()) return QStringLiteral("create");
    return QStringLiteral("none");
}

QString HostAccountModel::handleText() const {
    auto* h = host();
    auto a = h ? h->account() : std::nullopt;
    return a ? QStringLiteral("@") + QString::fromStdString(a->handle) : QString();
}

QString HostAccountModel::copyTitle() const {
    auto* s = source();
    if (!s || !s->account()) return {};
    // host() cannot be null here, because source() returns a model only when host() found one.
    return QStringLiteral("Use @") + QString::fromStdString(s->account()->handle) + QStringLiteral(" on ") +
           host()->hostNameText();
}

void HostAccountModel::copy() {
    auto* s = source();
    // The flag is set before the coroutine starts, so a second call during a running copy is
    // dropped.
    if (!s || isCopying_) return;
    isCopying_ = true;
    emit changed();
    runCopy(QPointer<mgkit::HostModel>(s), QPointer<mgkit::HostModel>(host()));
}

// The hosts, the app and this model may all be deleted while the copy is awaited, so each is held
// in a QPointer in the coroutine's frame.
QCoro::Task<void> HostAccountModel::runCopy(QPointer<mgkit::HostModel> from, QPointer<mgkit::HostModel> to) {
    QPointer<HostAccountModel> self(this);
    QPointer<AppModel> app = app_;
    QString failure;
    try {
        if (!app || !from || !to) throw mgkit::HostConnectionError::closed();
        co_await app->hosts()->directory().copyAccount(from, to);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    // After a success failure is empty, which also removes the error of an earlier attempt.
    self->error_ = failure;
    self->isCopying_ = false;
    emit self->changed();
}

void HostAccountModel::create() {
    if (createsHandle_ || !host()) return;
    createsHandle_ = true;
    emit changed();
}

void HostAccountModel::closeSheet() {
    if (!createsHandle_) return;
    createsHandle_ = false;
    emit changed();
}

} // namespace mgdesktop
