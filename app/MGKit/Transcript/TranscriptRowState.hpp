#pragma once
// What parking and the media gate decide for one built row, as an object its view binds to.
// A scroll step parks, unparks and moves the media reach of a few rows; as model roles each
// change made the view's delegate model walk every delegate it holds, which grew with the rows
// a long chat had built.

#include <QObject>

namespace mgkit {

class TranscriptRowState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isParked READ isParked NOTIFY changed FINAL)
    Q_PROPERTY(double parkedHeight READ parkedHeight NOTIFY changed FINAL)
    // -1 when the row is not held.
    Q_PROPERTY(double heldHeight READ heldHeight NOTIFY changed FINAL)
    Q_PROPERTY(int mediaReach READ mediaReach NOTIFY changed FINAL)
    // The row's view writes its natural height here, again after a width change even when it
    // stayed: a property write, where a call into the model made a script object for each.
    Q_PROPERTY(double measuredHeight READ measuredHeight WRITE setMeasuredHeight NOTIFY measured FINAL)

public:
    using QObject::QObject;

    bool isParked() const noexcept { return isParked_; }
    double parkedHeight() const noexcept { return parkedHeight_; }
    double heldHeight() const noexcept { return heldHeight_; }
    int mediaReach() const noexcept { return mediaReach_; }
    double measuredHeight() const noexcept { return measuredHeight_; }
    void setMeasuredHeight(double height);

    // Notifies only when a value changed.
    void set(bool parked, double parkedHeight, double heldHeight, int mediaReach);

signals:
    void changed();
    void measured(double height);

private:
    bool isParked_ = false;
    double parkedHeight_ = 0;
    double heldHeight_ = -1;
    int mediaReach_ = 0;
    double measuredHeight_ = -1;
};

} // namespace mgkit
