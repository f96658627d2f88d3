#include "mgd/os/process_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "mgd/os/process.hpp"

namespace mgd::os::process {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

[[noreturn]] void throw_errno(int code, const char* what) { throw std::system_error(code, std::generic_category(), what); }

} // namespace

Output run_captured(const std::vector<std::string>& argv) {
    Fd out_r, out_w, err_r, err_w;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw_errno(errno, "pipe");
    out_r.fd = p[0];
    out_w.fd = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0) throw_errno(errno, "pipe");
    err_r.fd = p[0];
    err_w.fd = p[1];

    Launch launch;
    launch.program = argv.front();
    launch.argv = argv;
    launch.out = out_w.fd;
    launch.err = err_w.fd;
    pid_t pid = start(launch);
    out_w.close();
    err_w.close();

    Output output;
    pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
    std::string* sinks[2] = {&output.out, &output.err};
    char buf[65536];
    int open = 2;
    while (open > 0) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            sinks[i]->append(buf, static_cast<std::size_t>(got));
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw_errno(errno, "waitpid");
    }
    output.status = status;
    return output;
}

} // namespace mgd::os::process
