#pragma once
// The process a terminal's screen lives in: the daemon's libvterm runs here, where a crash of it
// takes only this process. It reads the daemon's messages (`screen_link`) from its standard
// input, a socket, and ends at the socket's end or with the thread of the daemon that started it.

namespace mgd::terminals::screen_process {

// Serves the screen on `fd` until the daemon goes; the exit code.
int serve(int fd, bool faults);

} // namespace mgd::terminals::screen_process
