#pragma once
// What parking and the media gate decide for one built row, as an object its view binds to.
// A scroll step parks, unparks and moves the media reach of a few rows; as model roles each
// change made the view's delegate model walk every delegate it holds, which grew with the rows
// a long chat had built.

#include <QObject>

namespace mgkit {

class TranscriptRowState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isParked READ isParked NOTIFY changed)
    Q_PROPERTY(double parkedHeight READ parkedHeight NOTIFY changed)
    // -1 when the row is not held.
    Q_PROPERTY(double heldHeight READ heldHeight NOTIFY changed)
    Q_PROPERTY(int mediaReach READ mediaReach NOTIFY changed)

public:
    using QObject::QObject;

    bool isParked() const noexcept { return isParked_; }
    double parkedHeight() const noexcept { return parkedHeight_; }
    double heldHeight() const noexcept { return heldHeight_; }
    int mediaReach() const noexcept { return mediaReach_; }

    // Notifies only when a value changed.
    void set(bool parked, double parkedHeight, double heldHeight, int mediaReach);

signals:
    void changed();

private:
    bool isParked_ = false;
    double parkedHeight_ = 0;
    double heldHeight_ = -1;
    int mediaReach_ = 0;
};

} // namespace mgkit
