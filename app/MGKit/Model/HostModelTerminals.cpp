// Terminals: requests create, attach, resize and close them; keystrokes, emulator replies and
// the take-over travel as terminal frames. Only the viewer recorded for a terminal may detach it,
// so a view that was replaced on screen leaves its successor attached.
#include "MGKit/Model/HostModelDetail.hpp"

#include "mg_proto/terminal.hpp"

namespace mgkit {

QCoro::Task<TerminalInfo> HostModel::createTerminal(std::optional<std::string> workspaceId, std::uint16_t cols,
                                                    std::uint16_t rows) {
    QPointer<HostModel> self(this);
    // Read before the request goes out, so storeTerminal receives the serial from before the wait;
    // read afterwards, it would hide events that arrived meanwhile.
    auto serial = eventSerial_;
    auto r = HostRequest::terminalCreate(std::move(workspaceId), std::nullopt, std::nullopt, std::nullopt, cols, rows);
    auto terminal = co_await request<TerminalInfo>(std::move(r));
    // If the model is gone the terminal is not stored, but the caller still gets it.
    if (self) storeTerminal(terminal, serial);
    co_return terminal;
}

// The latest viewer replaces the one before, which is what makes the earlier view's detach a
// no-op.
void HostModel::showTerminal(std::uint32_t id, const TerminalViewer& viewer) { terminalViewers_.insert_or_assign(id, viewer); }

std::optional<TerminalViewer> HostModel::terminalViewer(std::uint32_t id) const {
    auto it = terminalViewers_.find(id);
    return it != terminalViewers_.end() ? std::optional(it->second) : std::nullopt;
}

QCoro::Task<void> HostModel::attachTerminal(std::uint32_t id, HostConnection::TerminalHandler handler) {
    auto c = requireConnection();
    // Installed before the attach request, so output arriving ahead of the reply already has a
    // receiver.
    c->setTerminalHandler(id, std::move(handler));
    co_await c->perform(HostRequest::terminalAttach(id, true));
}

// If view A is shown and then view B, A's detach finds B recorded and returns. With no connection
// the entry stays as well.
void HostModel::detachTerminal(std::uint32_t id, const TerminalViewer& viewer) {
    auto it = terminalViewers_.find(id);
    if (it == terminalViewers_.end() || it->second != viewer || !connection_) return;
    terminalViewers_.erase(it);
    auto c = connection_;
    c->setTerminalHandler(id, nullptr);
    // Fire and forget: the view is gone either way.
    auto detach = [](HostConnection::Pointer c, std::uint32_t id) -> QCoro::Task<void> {
        // Nothing awaits this coroutine, so errors are caught here. Its inputs are parameters, not
        // captures, because they must outlive the lambda object.
        try {
            co_await c->perform(HostRequest::terminalDetach(id));
        } catch (const std::exception& e) {
            qCDebug(lcHostModel, "terminalDetach failed: %s", e.what());
        }
    };
    detach(c, id);
}

void HostModel::sendTerminalFrame(TerminalFrame::Op op, std::uint32_t id, const QByteArray& payload) {
    requireConnection()->sendTerminalFrame(op, id, payload);
}

// Returns nothing when the bytes were sent, or the refusal text when none of them were; input is
// never sent in part.
std::optional<std::string> HostModel::sendTerminalInput(std::uint32_t id, const QByteArray& bytes) {
    if (onTyping) onTyping();
    auto c = requireConnection();
    const auto size = std::size_t(bytes.size());
    const auto waiting = c->unsentBytes();
    // The size is tested alone first, so the sum cannot wrap. With 10 bytes of room left, 10 bytes
    // go out and 11 are refused.
    if (size > mg_proto::terminal::input_limit || waiting + size > mg_proto::terminal::input_limit)
        return mg_proto::terminal::refusal_text(size, waiting);
    c->sendTerminalFrame(TerminalFrame::Op::Input, id, bytes);
    return std::nullopt;
}

// Skips the typing callback and the input limit, as these bytes are not keystrokes.
void HostModel::sendTerminalReply(std::uint32_t id, const QByteArray& bytes) {
    sendTerminalFrame(TerminalFrame::Op::Reply, id, bytes);
}

// An Input frame with no bytes makes the claim without typing anything, and onTyping is not
// called.
void HostModel::claimTerminal(std::uint32_t id) { sendTerminalFrame(TerminalFrame::Op::Input, id, {}); }

QCoro::Task<void> HostModel::resizeTerminal(std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
    co_await send(HostRequest::terminalResize(id, cols, rows));
}

QCoro::Task<void> HostModel::closeTerminal(std::uint32_t id) { co_await send(HostRequest::terminalClose(id)); }

} // namespace mgkit
