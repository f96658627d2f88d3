#pragma once
// The tool rows' one warm-up of a run of the app: the first transcript shown builds a practically
// invisible group of one running call of each kind for a moment, so that the first tool rows of
// a real chat are not the first ones ever built. Every later transcript starts without it.

#include <memory>

#include <QObject>
#include <QVariantMap>

#include "MGKit/Client/Clock.hpp"

namespace mgkit {

class ToolRowWarmUpState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    // The group's details, as a tool group row binds to them: id "warm-up", open, header shown.
    Q_PROPERTY(QVariantMap details READ details CONSTANT)

public:
    static constexpr Clock::Duration lifetime{300};
    static constexpr double opacity = 0.01;

    explicit ToolRowWarmUpState(QObject* parent = nullptr) : ToolRowWarmUpState(Clock::system(), processWarmth(), parent) {}
    // `warm` stands for the run of the app: true once any warm-up has shown.
    ToolRowWarmUpState(Clock& clock, bool& warm, QObject* parent = nullptr);

    bool isShown() const noexcept { return isShown_; }
    static QVariantMap details();
    // Whether this run of the app has warmed its tool rows up.
    static bool isWarm() { return processWarmth(); }

signals:
    void changed();

private:
    static bool& processWarmth();
    bool isShown_ = false;
    std::shared_ptr<void> timer_;
};

} // namespace mgkit
