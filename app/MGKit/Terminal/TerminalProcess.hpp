#pragma once
// A terminal's emulator as a process of its own: it reads the app's messages on `fd`
// (`TerminalLink.hpp`), feeds the output to a `TerminalScreen` and sends back what changed, so
// that a crash of libvterm on a program's output costs this process only.

namespace mgkit::terminal_process {

// Until the app lets go of the socket; the process's exit status.
int serve(int fd, bool faults);

} // namespace mgkit::terminal_process
