// Whole reads and writes on real pipes and files: short transfers, interrupted calls, the read
// limit and the errors handed back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <unistd.h>

#include "mgd/os/descriptors.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace descriptors = mgd::os::descriptors;

// Both ends of a pipe, closed at the end of the test unless closed before.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::tie(read, write) = std::pair(fds[0], fds[1]);
    }
    ~Pipe() { close_read(), close_write(); }
    void close_read() { shut(read); }
    void close_write() { shut(write); }
    static void shut(int& fd) {
        if (fd >= 0) ::close(std::exchange(fd, -1));
    }
};

// Bytes that a dropped or repeated chunk would not keep in place.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return s;
}

TEST(Descriptors, MoreThanAPipeHoldsGoesThroughWhole) {
    // Far past the pipe's buffer: every write and read is short.
    const std::string sent = pattern((4 << 20) + 3);
    Pipe p;
    std::string received;
    std::error_code read_error;
    std::thread reader([&] { read_error = descriptors::read_all(p.read, received); });
    auto write_error = descriptors::write_all(p.write, sent);
    p.close_write();
    reader.join();
    EXPECT_FALSE(write_error) << write_error.message();
    EXPECT_FALSE(read_error) << read_error.message();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

std::atomic<int> interruptions{0};
void count_interruption(int) { interruptions.fetch_add(1); }

// Signals `thread` now and then for a while; a call it is blocked in fails with EINTR each time.
void interrupt(std::thread& thread) {
    for (int i = 0; i < 20; ++i) {
        ::pthread_kill(thread.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(Descriptors, InterruptedCallsAreRetried) {
    // A handler without SA_RESTART: blocked reads and writes are not restarted by the kernel.
    struct sigaction action {}, old {};
    action.sa_handler = count_interruption;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
    interruptions = 0;
    const std::string sent = pattern(1 << 20);

    // A reader waiting on an empty pipe.
    {
        Pipe p;
        std::string received;
        std::error_code error;
        std::thread reader([&] { error = descriptors::read_all(p.read, received); });
        interrupt(reader);
        ASSERT_FALSE(descriptors::write_all(p.write, sent));
        p.close_write();
        reader.join();
        EXPECT_FALSE(error) << error.message();
        EXPECT_TRUE(received == sent);
    }
    // A writer waiting on a full one.
    {
        Pipe p;
        std::error_code error;
        std::thread writer([&] {
            error = descriptors::write_all(p.write, sent);
            p.close_write();
        });
        interrupt(writer);
        std::string received;
        EXPECT_FALSE(descriptors::read_all(p.read, received));
        writer.join();
        EXPECT_FALSE(error) << error.message();
        EXPECT_TRUE(received == sent);
    }
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GT(interruptions.load(), 0); // the handler ran: the signals did arrive
}

TEST(Descriptors, AReadStopsPastItsLimitWithoutWaitingForTheEnd) {
    Pipe p;
    const std::string sent = pattern(5000);
    ASSERT_FALSE(descriptors::write_all(p.write, sent));
    // The writer stays open: without the limit the read would wait for more, and on a
    // non-blocking descriptor it would fail with EAGAIN instead.
    ASSERT_EQ(::fcntl(p.read, F_SETFL, O_NONBLOCK), 0);
    std::string got;
    EXPECT_FALSE(descriptors::read_all(p.read, got, 4096));
    EXPECT_GT(got.size(), 4096u);
    EXPECT_EQ(got, sent.substr(0, got.size()));

    // Within the limit the end of the stream ends it, and what was there before stays.
    std::string more = "kept:";
    p.close_write();
    EXPECT_FALSE(descriptors::read_all(p.read, more, 4096));
    EXPECT_EQ(more, "kept:" + sent.substr(got.size()));
}

TEST(Descriptors, FailuresComeBackAsTheCallsError) {
    mgd::testing::TempDir dir;
    const auto file = dir / "f";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_FALSE(descriptors::write_all(fd, "abc"));
    std::string out = "before";
    EXPECT_EQ(descriptors::read_all(fd, out), std::errc::bad_file_descriptor); // opened for writing only
    EXPECT_EQ(out, "before");
    ::close(fd);

    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(descriptors::write_all(fd, "x"), std::errc::bad_file_descriptor);
    EXPECT_FALSE(descriptors::read_all(fd, out));
    EXPECT_EQ(out, "beforeabc");
    ::close(fd);

    // A pipe whose reader is gone: EPIPE, with SIGPIPE ignored.
    auto* previous = ::signal(SIGPIPE, SIG_IGN);
    Pipe p;
    p.close_read();
    EXPECT_EQ(descriptors::write_all(p.write, "lost"), std::errc::broken_pipe);
    ::signal(SIGPIPE, previous);
    // Nothing to write is no call at all.
    EXPECT_FALSE(descriptors::write_all(-1, ""));
}

} // namespace
