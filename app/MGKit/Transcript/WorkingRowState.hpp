#pragma once
// The working row's life at the end of the transcript: when work stops it fades out first, keeps
// its space a moment, gives the space back, and only then leaves; when work resumes meanwhile it
// fades back in without anything having moved.

#include <memory>

#include <QObject>

#include "MGKit/Client/Clock.hpp"

namespace mgkit {

class WorkingRowState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShown READ isShown WRITE setShown NOTIFY changed)
    Q_PROPERTY(bool hasMotion READ hasMotion WRITE setMotion NOTIFY changed)
    Q_PROPERTY(bool keepsSpace READ keepsSpace NOTIFY changed)
    Q_PROPERTY(bool keepsRow READ keepsRow NOTIFY changed)

public:
    static constexpr Clock::Duration spaceKept{600};
    static constexpr Clock::Duration collapse{253};

    explicit WorkingRowState(QObject* parent = nullptr) : WorkingRowState(Clock::system(), parent) {}
    explicit WorkingRowState(Clock& clock, QObject* parent = nullptr) : QObject(parent), clock_(clock) {}

    bool isShown() const noexcept { return isShown_; }
    void setShown(bool shown);
    bool hasMotion() const noexcept { return hasMotion_; }
    void setMotion(bool on);
    // The row takes its height, and it is in the stack at all.
    bool keepsSpace() const noexcept { return isShown_ || keepsSpace_; }
    bool keepsRow() const noexcept { return isShown_ || keepsRow_; }

signals:
    void changed();

private:
    Clock& clock_;
    bool isShown_ = false;
    bool hasMotion_ = false;
    bool keepsSpace_ = false;
    bool keepsRow_ = false;
    std::shared_ptr<void> timer_;
};

} // namespace mgkit
