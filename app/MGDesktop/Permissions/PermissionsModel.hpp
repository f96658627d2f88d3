#pragma once
// What the app knows of its permissions and of the permissions popup: the last probed states,
// whether the popup shows and whether it shows "All set", and the user's "Don't Ask Again",
// kept in the settings under the profile's prefix. PermissionsController carries the behaviour
// over one model: the check at launch, the popup on demand, re-probing with the "All set"
// confirmation, and each row's action. PermissionsWatcher re-probes while a view shows.

#include <chrono>
#include <functional>
#include <map>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/Permissions/PermissionChecks.hpp"

namespace mgdesktop {

class PermissionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model owns it.")
    Q_PROPERTY(bool isPopupShown READ isPopupShown WRITE setPopupShown NOTIFY popupChanged)
    Q_PROPERTY(bool showsAllSet READ showsAllSet NOTIFY popupChanged)
    Q_PROPERTY(bool dontAskAgain READ dontAskAgain WRITE setDontAskAgain NOTIFY dontAskAgainChanged)
    Q_PROPERTY(bool allRequiredGranted READ allRequiredGranted NOTIFY statesChanged)
    // One row per permission in order: {id, icon, title, explanation, note, badge, badgeLabel,
    // badgeColor, actionTitle, actionEnabled}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY statesChanged)

public:
    using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // `settingsFile` empty: the app's settings.
    explicit PermissionsModel(PermissionChecks checks, QString settingsFile = {}, QObject* parent = nullptr);

    static QString dontAskKey();

    const std::map<Permission, PermissionState>& states() const noexcept { return states_; }
    // A permission without an entry is unknown.
    PermissionState state(Permission p) const;
    bool isPopupShown() const noexcept { return isPopupShown_; }
    void setPopupShown(bool shown);
    bool showsAllSet() const noexcept { return showsAllSet_; }
    void setShowsAllSet(bool shows);
    bool dontAskAgain() const noexcept { return dontAskAgain_; }
    // Every assignment is written, also an equal one.
    void setDontAskAgain(bool v);
    bool allRequiredGranted() const;
    PermissionBadge badge(Permission p) const;
    // "Request" when the system can be asked, else "Open System Settings".
    PermissionAction action(Permission p) const;
    bool canAct(Permission p) const;
    QVariantList rows() const;
    const PermissionChecks& checks() const noexcept { return checks_; }

    // Probes the three permissions one after another (automation without asking).
    QCoro::Task<void> refresh();

    // The pause of the "All set" confirmation; tests replace it.
    Sleep sleep;

    // ---- the view's buttons ----
    Q_INVOKABLE void perform(const QString& permission);
    Q_INVOKABLE void dontAsk();
    Q_INVOKABLE void done() { setPopupShown(false); }
    Q_INVOKABLE void showPopup();

signals:
    void statesChanged();
    void popupChanged();
    void dontAskAgainChanged();

private:
    void setStates(std::map<Permission, PermissionState> states);

    PermissionChecks checks_;
    QString settingsFile_;
    std::map<Permission, PermissionState> states_;
    bool isPopupShown_ = false;
    bool showsAllSet_ = false;
    bool dontAskAgain_ = false;
};

class PermissionsController {
public:
    static constexpr std::chrono::milliseconds allSetDuration{1500};
    static constexpr std::chrono::milliseconds watchPeriod{2000};

    explicit PermissionsController(PermissionsModel& model) : model_(&model) {}

    // The popup opens at launch when Full Disk Access is not granted and the user did not
    // choose "Don't Ask Again".
    QCoro::Task<void> askAtLaunch();
    void showPopup();
    // Re-probes; when the popup shows and the required permissions just became granted, shows
    // "All set" and closes the popup after a pause.
    QCoro::Task<void> refresh();
    // Starts the action and returns.
    void perform(PermissionAction action, Permission permission);

private:
    QCoro::Task<void> request(Permission permission);
    QPointer<PermissionsModel> model_;
};

// Re-probes every two seconds while active, and whenever the app comes to the front.
class PermissionsWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::PermissionsModel* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)

public:
    explicit PermissionsWatcher(QObject* parent = nullptr);
    PermissionsModel* model() const { return model_; }
    void setModel(PermissionsModel* m);
    bool active() const noexcept { return active_; }
    void setActive(bool a);
    int refreshes() const noexcept { return refreshes_; }

signals:
    void changed();

private:
    void update();
    void tick();

    QPointer<PermissionsModel> model_;
    bool active_ = false;
    bool running_ = false; // one refresh at a time from the timer
    int refreshes_ = 0;
    QTimer timer_;
};

} // namespace mgdesktop
