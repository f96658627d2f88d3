#pragma once
// Whether the user typed, in a composer or a terminal, within the last three seconds.

#include <memory>

#include <QObject>

#include "MGKit/Client/Clock.hpp"

namespace mgkit {

class TypingActivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTyping READ isTyping NOTIFY isTypingChanged)
public:
    static constexpr Clock::Duration idleDelay{3000};

    explicit TypingActivity(Clock& clock = Clock::system(), QObject* parent = nullptr) : QObject(parent), clock_(clock) {}

    bool isTyping() const noexcept { return isTyping_; }
    // A keystroke: typing now, until idleDelay passes without another.
    void note();
    void end();

signals:
    void isTypingChanged();

private:
    void set(bool typing);

    Clock& clock_;
    bool isTyping_ = false;
    std::shared_ptr<void> idle_;
};

} // namespace mgkit
