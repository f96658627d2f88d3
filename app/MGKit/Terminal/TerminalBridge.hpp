#pragma once
// The glue between one terminal view and its host: attaching hands the host connection a frame
// handler that only queues, and the queue is fed into the view's emulator on the GUI thread in
// arrival order (a snapshot's query answers dropped, an output's sent back as replies). Keys,
// pastes and clicks go back as input frames, a click first claims the terminal, and a size change
// resizes the host's terminal. Every host call here ignores its failure: without a connection
// typed keys are lost and the screen keeps what it shows. Input the terminal could not take (too
// large, or too much still waiting) is told in words (`refusal`), whether the app or the host
// refused it.
//
// Detaching stops reading at once; the host side is detached only while this bridge's viewer is
// still the terminal's current one, so a newer view of the same terminal keeps its frames.

#include <cstdint>
#include <memory>

#include <QObject>
#include <QPointer>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/TerminalViewer.hpp"
#include "MGKit/Terminal/TerminalScreen.hpp"

namespace mgkit {

class TerminalBridge : public QObject {
    Q_OBJECT

public:
    TerminalBridge(HostModel* host, std::uint32_t terminalId, int rows = 24, int cols = 80, QObject* parent = nullptr);
    ~TerminalBridge() override;

    HostModel* host() const { return host_; }
    std::uint32_t terminalId() const noexcept { return terminalId_; }
    const TerminalViewer& viewer() const noexcept { return viewer_; }
    TerminalScreen& screen() noexcept { return screen_; }
    const TerminalScreen& screen() const noexcept { return screen_; }
    bool isAttached() const noexcept { return inbox_ != nullptr; }

    void attach();
    void detach();
    // Resizes the emulator and, for counts that fit 16 bits, the host's terminal.
    void resize(int rows, int cols);
    // Makes the sender the terminal's driver (an empty input frame).
    void claim();
    // Feeds one frame as the host sent it (a snapshot's query answers dropped).
    void feed(const TerminalFrame& frame);
    // How many frames were fed since the bridge was made.
    std::uint64_t framesFed() const noexcept { return framesFed_; }
    // The words of the last input refused, until dismissed; empty when none.
    const QString& refusal() const noexcept { return refusal_; }
    void dismissRefusal();

signals:
    void refusalChanged();
    // After a batch of frames was fed.
    void screenChanged();
    void bell();

private:
    struct Inbox;
    void drain();
    void sendInput(const QByteArray& bytes);
    void sendReply(const QByteArray& bytes);
    void sendSize();
    void setRefusal(QString words);

    QPointer<HostModel> host_;
    std::uint32_t terminalId_;
    TerminalViewer viewer_;
    TerminalScreen screen_;
    std::shared_ptr<Inbox> inbox_;
    std::uint64_t framesFed_ = 0;
    QString refusal_;
};

} // namespace mgkit
