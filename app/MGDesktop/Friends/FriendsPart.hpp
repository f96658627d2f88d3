#pragma once
// What every piece of the friends screens shares: the app model it reads, the watch over every
// host's friends, chats and connection and over the friends model, and the controller its
// actions go through. A part rebuilds its rows in update() and tells the view with changed().

#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Friends/FriendsController.hpp"

namespace mgkit {
class HostDirectory;
}

namespace mgdesktop {

// The app's one friends navigation state, kept beside the app model for as long as it lives.
mgkit::FriendsModel* friendsModelOf(AppModel& app);

class FriendsPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY inputsChanged)

public:
    explicit FriendsPart(QObject* parent = nullptr) : QObject(parent) {}
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);

signals:
    void inputsChanged();
    void changed();

protected:
    // Rebuilds what the part shows; the base only tells the view.
    virtual void update() { emit changed(); }
    mgkit::HostDirectory& directory() const;
    mgkit::FriendsModel& friends() const { return *friendsModelOf(*app_); }
    mgkit::FriendsController controller() const;

    QPointer<AppModel> app_;

private:
    void watch();
    std::vector<QMetaObject::Connection> watched_;
};

} // namespace mgdesktop
