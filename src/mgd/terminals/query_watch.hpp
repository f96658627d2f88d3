#pragma once
// Tells, as output is read, whether it held a query that a terminal's emulator answers: device
// attributes (CSI c, CSI > c), the status report (CSI 5 n) and the cursor position (CSI 6 n,
// CSI ? 6 n), read as libvterm's parser reads them. The daemon's screen lives in a process of
// its own; this keeps the per-chunk question in the daemon, without a round trip and without
// libvterm. What the screens' query filter drops before libvterm (control sequences of more
// than sixteen parameters or 1024 bytes, mode requests) is no query here either.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace mgd::terminals {

class QueryWatch {
public:
    void take(std::span<const std::uint8_t> bytes);
    // Whether output taken since the last call held a query.
    bool take_queried() { return std::exchange(queried_, false); }

private:
    enum class State : std::uint8_t { ground, escape, csi_leader, csi_args, csi_intermediate, string, string_escape };

    void escape_byte(std::uint8_t b);
    void csi_byte(std::uint8_t b);
    void finish(std::uint8_t final);

    State state_ = State::ground;
    bool queried_ = false;
    bool escape_intermediate_ = false;
    // Of the control sequence being read.
    std::uint8_t leader_ = 0;
    int leaders_ = 0;
    int intermediates_ = 0;
    int separators_ = 0;
    std::size_t length_ = 0;
    bool dollar_ = false;
    long first_ = -1; // the first parameter, -1 while missing
};

} // namespace mgd::terminals
