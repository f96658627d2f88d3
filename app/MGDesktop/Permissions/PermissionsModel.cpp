/*
 * Keeps the last probed permission states and the popup's flags, and derives badges, actions and
 * rows from them on demand. The model's refresh() stores new states; the controller's refresh()
 * adds the step that confirms a fresh grant and closes the popup, and the watcher calls the latter
 * from a timer and on app activation. Model and watcher may be destroyed while a coroutine waits,
 * so they are held by QPointers that are tested after a wait before being used again.
 */
#include "MGDesktop/Permissions/PermissionsModel.hpp"

#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QVariantMap>

#include "MGDesktop/App/AppSettings.hpp"
#include "MGKit/Client/Async.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"

namespace mgdesktop {

PermissionsModel::PermissionsModel(PermissionChecks checks, QString settingsFile, QObject* parent)
    : QObject(parent), sleep(pauseFor), checks_(std::move(checks)), settingsFile_(std::move(settingsFile)) {
    dontAskAgain_ = openAppSettings(settingsFile_)->value(dontAskKey(), false).toBool();
}

QString PermissionsModel::dontAskKey() { return mgkit::DeviceProfile::key(QStringLiteral("permissionsDontAsk")); }

PermissionState PermissionsModel::state(Permission p) const {
    auto it = states_.find(p);
    return it == states_.end() ? PermissionState::unknown : it->second;
}

void PermissionsModel::setPopupShown(bool shown) {
    if (shown == isPopupShown_) return;
    isPopupShown_ = shown;
    emit popupChanged();
}

void PermissionsModel::setShowsAllSet(bool shows) {
    if (shows == showsAllSet_) return;
    showsAllSet_ = shows;
    emit popupChanged();
}

void PermissionsModel::setDontAskAgain(bool v) {
    openAppSettings(settingsFile_)->setValue(dontAskKey(), v);
    if (v == dontAskAgain_) return;
    dontAskAgain_ = v;
    emit dontAskAgainChanged();
}

void PermissionsModel::setStates(std::map<Permission, PermissionState> states) {
    // The watcher probes every two seconds, so equal results must not signal, or the rows would be
    // rebuilt each time.
    if (states == states_) return;
    states_ = std::move(states);
    emit statesChanged();
}

bool PermissionsModel::allRequiredGranted() const {
    // Before the first probe the required permission has no entry and reads as unknown, so the
    // result is false.
    for (auto p : allPermissions)
        if (isRequired(p) && state(p) != PermissionState::granted && state(p) != PermissionState::notNeeded) return false;
    return true;
}

PermissionBadge PermissionsModel::badge(Permission p) const {
    switch (state(p)) {
    case PermissionState::granted: return PermissionBadge::allowed;
    case PermissionState::notNeeded: return PermissionBadge::notNeeded;
    // Missing, not determined and unknown look alike here: a required permission shows as needed,
    // another as optional.
    default: return isRequired(p) ? PermissionBadge::needed : PermissionBadge::optional;
    }
}

PermissionAction PermissionsModel::action(Permission p) const {
    const auto s = state(p);
    if (p == Permission::notifications && s == PermissionState::notDetermined) return PermissionAction::request;
    // Unknown counts as askable for automation but not for notifications, which then fall through
    // to openSettings.
    if (p == Permission::automation && (s == PermissionState::notDetermined || s == PermissionState::unknown))
        return PermissionAction::request;
    return PermissionAction::openSettings;
}

bool PermissionsModel::canAct(Permission p) const {
    // Without a settings page on this system, only asking the system is left.
    return action(p) == PermissionAction::request || (checks_.hasSettings && checks_.hasSettings(p));
}

QVariantList PermissionsModel::rows() const {
    QVariantList out;
    for (auto p : allPermissions) {
        auto b = badge(p);
        out << QVariantMap{
            {"id", QString::fromLatin1(rawValue(p).data(), qsizetype(rawValue(p).size()))},
            {"icon", PermissionText::icon(p)},
            {"title", PermissionText::title(p)},
            {"explanation", PermissionText::explanation(p)},
            {"note", PermissionText::systemNote(p)},
            {"badgeLabel", PermissionText::label(b)},
            {"badgeSymbol", PermissionText::symbol(b)},
            {"badgeColor", PermissionText::color(b)},
            {"actionTitle", action(p) == PermissionAction::request ? QStringLiteral("Request")
                                                                   : QStringLiteral("Open System Settings")},
            {"actionEnabled", canAct(p)},
        };
    }
    return out;
}

QCoro::Task<void> PermissionsModel::refresh() {
    QPointer<PermissionsModel> self(this);
    auto checks = checks_; // the probes outlive a model that goes meanwhile
    auto fda = co_await checks.fullDiskAccess();
    if (!self) co_return;
    auto automation = co_await checks.automation(false);
    if (!self) co_return;
    auto notifications = co_await checks.notifications();
    if (!self) co_return;
    // Stored in one go after the last probe, so observers get one statesChanged and no
    // half-updated set.
    setStates({{Permission::fullDiskAccess, fda},
               {Permission::automation, automation},
               {Permission::notifications, notifications},
               {Permission::localNetwork, PermissionState::unknown}});
}

void PermissionsModel::perform(const QString& permission) {
    auto p = permissionFrom(permission.toStdString());
    if (p) PermissionsController(*this).perform(action(*p), *p);
}

void PermissionsModel::dontAsk() {
    setDontAskAgain(true);
    setPopupShown(false);
}

void PermissionsModel::showPopup() { PermissionsController(*this).showPopup(); }

// ---- controller ----

QCoro::Task<void> PermissionsController::askAtLaunch() {
    QPointer<PermissionsModel> m = model_;
    if (!m) co_return;
    co_await m->refresh();
    if (!m) co_return;
    m->setPopupShown(m->dontAskAgain() ? false : !m->allRequiredGranted());
}

void PermissionsController::showPopup() {
    if (!model_) return;
    model_->setShowsAllSet(false);
    model_->setPopupShown(true);
}

QCoro::Task<void> PermissionsController::refresh() {
    // The controller can be a temporary that is gone once the first co_await suspends, so what
    // follows uses this local pointer and not model_.
    QPointer<PermissionsModel> m = model_;
    if (!m) co_return;
    // Taken before probing so that only a change counts: false before and true after leads to "All
    // set", while true before leaves the popup alone, as when the user opened it with everything
    // granted.
    const bool before = m->allRequiredGranted();
    co_await m->refresh();
    if (!m || !m->isPopupShown() || before || !m->allRequiredGranted()) co_return;
    m->setShowsAllSet(true);
    auto sleep = m->sleep;
    try {
        // An exception from the pause only cuts it short: the popup still closes.
        co_await sleep(allSetDuration);
    } catch (...) {
    }
    if (!m) co_return;
    // Closed before the flag is reset, so the checklist doesn't come back in an open popup.
    m->setPopupShown(false);
    m->setShowsAllSet(false);
}

void PermissionsController::perform(PermissionAction action, Permission permission) {
    if (!model_) return;
    if (action == PermissionAction::openSettings) {
        if (model_->checks().openSettings) model_->checks().openSettings(permission);
        return;
    }
    // The lambda captures nothing and takes the controller by value: parameters are copied into
    // the coroutine frame and outlive this call, whereas captures would go with the lambda. The
    // refresh after the request lets the rows show the answer.
    auto run = [](PermissionsController c, Permission p) -> QCoro::Task<void> {
        co_await c.request(p);
        co_await c.refresh();
    };
    run(*this, permission);
}

QCoro::Task<void> PermissionsController::request(Permission permission) {
    QPointer<PermissionsModel> m = model_;
    if (!m) co_return;
    auto checks = m->checks();
    switch (permission) {
    case Permission::automation: co_await checks.automation(true); break;
    case Permission::notifications: co_await checks.requestNotifications(); break;
    case Permission::fullDiskAccess:
    case Permission::localNetwork:
        if (checks.openSettings) checks.openSettings(permission);
        break;
    }
}

// ---- watcher ----

PermissionsWatcher::PermissionsWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(PermissionsController::watchPeriod);
    connect(&timer_, &QTimer::timeout, this, &PermissionsWatcher::tick);
    // Without a QGuiApplication there is no activation signal to follow, and only the timer drives
    // the probing.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive && active_ && model_) PermissionsController(*model_).refresh();
        });
}

void PermissionsWatcher::setModel(PermissionsModel* m) {
    if (m == model_) return;
    model_ = m;
    update();
    emit changed();
}

void PermissionsWatcher::setActive(bool a) {
    if (a == active_) return;
    active_ = a;
    update();
    emit changed();
}

void PermissionsWatcher::update() {
    if (active_ && model_) {
        // A running timer is left alone, so a model swapped in while active is first probed at a
        // later tick. A fresh start calls tick() at once instead of waiting out the first two
        // seconds.
        if (!timer_.isActive()) {
            timer_.start();
            tick();
        }
    } else {
        timer_.stop();
    }
}

void PermissionsWatcher::tick() {
    // The flag stays set through the whole controller refresh, including the "All set" pause, so
    // ticks in that time are dropped. The refresh on app activation doesn't look at it.
    if (running_ || !model_) return;
    running_ = true;
    ++refreshes_;
    auto run = [](QPointer<PermissionsWatcher> self, PermissionsController c) -> QCoro::Task<void> {
        co_await c.refresh();
        if (self) self->running_ = false;
    };
    run(this, PermissionsController(*model_));
}

} // namespace mgdesktop
