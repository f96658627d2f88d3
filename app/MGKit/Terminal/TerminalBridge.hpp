#pragma once
// The glue between one terminal view and its host: attaching hands the host connection a frame
// handler that only queues, and the queue is handed on the GUI thread, in arrival order, to the
// terminal's emulator in its own process (a snapshot's query answers dropped, an output's sent
// back as replies); the view reads the emulator's screen from the mirror of it kept here. Keys,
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
#include <QTimer>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/TerminalViewer.hpp"
#include "MGKit/Terminal/TerminalEmulator.hpp"
#include "MGKit/Terminal/TerminalMirror.hpp"

namespace mgkit {

class TerminalBridge : public QObject {
    Q_OBJECT

public:
    TerminalBridge(HostModel* host, std::uint32_t terminalId, int rows = 24, int cols = 80, QObject* parent = nullptr);
    ~TerminalBridge() override;

    HostModel* host() const { return host_; }
    std::uint32_t terminalId() const noexcept { return terminalId_; }
    const TerminalViewer& viewer() const noexcept { return viewer_; }
    TerminalMirror& screen() noexcept { return screen_; }
    const TerminalMirror& screen() const noexcept { return screen_; }
    // Everything fed is on the screen shown.
    bool settled() const { return screen_.parsed() == emulator_.fedSinceReset(); }
    const TerminalEmulator& emulator() const noexcept { return emulator_; }
    bool isAttached() const noexcept { return inbox_ != nullptr; }

    void attach();
    void detach();
    // Resizes the emulator and, for counts that fit 16 bits, the host's terminal.
    void resize(int rows, int cols);
    // Makes the sender the terminal's driver (an empty input frame).
    void claim();
    // Feeds one frame as the host sent it (a snapshot's query answers dropped); it shows once the
    // emulator read it.
    void feed(const TerminalFrame& frame);
    // How many frames were fed since the bridge was made.
    std::uint64_t framesFed() const noexcept { return framesFed_; }
    // The words of the last input refused, until dismissed; empty when none.
    const QString& refusal() const noexcept { return refusal_; }
    void dismissRefusal();

signals:
    void refusalChanged();
    // The screen shown changed.
    void screenChanged();
    void bell();

private:
    struct Inbox;
    void drain();
    void takeScreen();
    void sendInput(const QByteArray& bytes);
    void sendReply(const QByteArray& bytes);
    void sendSize();
    void setRefusal(QString words);

    QPointer<HostModel> host_;
    std::uint32_t terminalId_;
    TerminalViewer viewer_;
    TerminalMirror screen_;
    bool trimPending_ = false; // the screen started over: malloc's freed pages go once its updates stop
    QTimer trim_;
    std::shared_ptr<Inbox> inbox_;
    std::uint64_t framesFed_ = 0;
    QString refusal_;
    // Last: its thread, which wakes this bridge, ends before anything else here goes.
    TerminalEmulator emulator_;
};

} // namespace mgkit
