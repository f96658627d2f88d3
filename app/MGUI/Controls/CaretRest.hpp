#pragma once
// The caret stops blinking once the person has left the keys and the pointer alone for a while,
// as GTK's blink timeout does: a window at rest then draws nothing, where a blinking caret alone
// costs it two frames a second. The next key, click, scroll or focus change blinks it again at
// the platform's rate. A rate set by anyone else (a setting, a test) becomes the rate brought
// back.

#include <chrono>

#include <QObject>
#include <QTimer>

namespace mgui {

class CaretRest : public QObject {
    Q_OBJECT
public:
    explicit CaretRest(std::chrono::milliseconds after = std::chrono::seconds(10), QObject* parent = nullptr);
    ~CaretRest() override;

    void setRestAfter(std::chrono::milliseconds after);
    bool resting() const { return resting_; }
    // The blink rate brought back at the next input.
    int flashTime() const { return flashTime_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void rest();
    void setHint(int ms);

    QTimer timer_;
    int flashTime_ = 0;
    bool resting_ = false;
    bool setting_ = false;
};

} // namespace mgui
