#pragma once
// Whether the user typed, in a composer or a terminal, within the last three seconds.

#include <memory>

#include <QObject>

#include "MGKit/Client/Clock.hpp"

namespace mgkit {

class HostModel;

class TypingActivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTyping READ isTyping NOTIFY isTypingChanged)
public:
    static constexpr Clock::Duration idleDelay{3000};

    explicit TypingActivity(Clock& clock = Clock::system(), QObject* parent = nullptr) : QObject(parent), clock_(&clock) {}

    bool isTyping() const noexcept { return isTyping_; }
    // A keystroke: typing now, until idleDelay passes without another.
    void note();
    // Typing over at once: a tab the user opens shows without waiting out the delay.
    void end();
    // For tests: the clock of the idle delay.
    void setClock(Clock& clock) {
        idle_.reset();
        clock_ = &clock;
    }

signals:
    void isTypingChanged();

private:
    void set(bool typing);

    Clock* clock_;
    bool isTyping_ = false;
    std::shared_ptr<void> idle_;
};

// The host's typing activity, made on first use: every keystroke the host sends (a composer's
// draft, a terminal's input) notes it, and the workspace screens hold their panes while it lasts.
TypingActivity& typingOf(HostModel& host);

} // namespace mgkit
