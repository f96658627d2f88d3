#pragma once
// Follows chosen change signals of every host of the app model, the hosts coming and going
// included: `changed` after each, for screen models that rebuild from the hosts' tables.

#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

class AppModel;

class HostsWatch : public QObject {
    Q_OBJECT
public:
    using Signal = void (mgkit::HostModel::*)();
    explicit HostsWatch(std::vector<Signal> watched, QObject* parent = nullptr) : QObject(parent), watched_(std::move(watched)) {}
    void watch(AppModel* app);

signals:
    void changed();

private:
    void watchHosts();
    std::vector<Signal> watched_;
    QPointer<AppModel> app_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace mgdesktop
