// The daemon's screen and the app's terminal screen, fed program output with resizes between:
// nothing crashes or hangs, the app's cursor stays on its screen (with its fast paths and
// without), and the daemon's screen reads the same as one parsing every byte on its own.
// libvterm joins a combining mark to the character before it by where its writes end, so the
// daemon's two are held to the same text for ASCII output, which is what its shortcut takes.
//
// An input is two bytes of starting size (rows, columns), then output; a NUL and the two bytes
// after it resize (libvterm drops NUL bytes anyway). A size byte b gives 1 + b % 40 rows or
// 1 + b % 100 columns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "MGKit/Terminal/TerminalScreen.hpp"
#include "mgd/terminals/screen.hpp"

namespace {

struct Step {
    std::string output; // fed before the resize
    int rows = 0, cols = 0; // 0 at the end
};

int rows_of(std::uint8_t b) { return 1 + b % 40; }
int cols_of(std::uint8_t b) { return 1 + b % 100; }

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s differ:\n%s\n---- against ----\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void daemon_screens(int rows, int cols, const std::vector<Step>& steps, bool compare) {
    mgd::terminals::Screen batch(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    mgd::terminals::Screen single(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    for (const auto& step : steps) {
        batch.feed(bytes_of(step.output));
        for (char c : step.output) {
            single.feed(bytes_of(std::string(1, c)));
            (void)single.alternate(); // parses it
        }
        if (step.rows == 0) break;
        batch.resize(static_cast<std::uint16_t>(step.rows), static_cast<std::uint16_t>(step.cols));
        single.resize(static_cast<std::uint16_t>(step.rows), static_cast<std::uint16_t>(step.cols));
    }
    const auto a = batch.text(), b = single.text();
    if (!compare) return;
    if (a != b) fail("daemon screens", a, b);
    if (batch.alternate() != single.alternate()) fail("daemon alternate screens", a, b);
    if (batch.application_cursor() != single.application_cursor()) fail("daemon cursor key modes", a, b);
}

void check_cursor(const mgkit::TerminalScreen& s) {
    const auto at = s.cursor();
    if (at.row < 0 || at.row >= s.rows() || at.col < 0 || at.col >= s.cols()) {
        std::fprintf(stderr, "cursor at %d,%d on %d by %d\n", at.row, at.col, s.rows(), s.cols());
        std::abort();
    }
}

void app_screens(int rows, int cols, const std::vector<Step>& steps) {
    mgkit::TerminalScreen fast(rows, cols), plain(rows, cols);
    plain.setFastPaths(false);
    for (const auto& step : steps) {
        const QByteArray output(step.output.data(), qsizetype(step.output.size()));
        fast.feed(output);
        plain.feed(output);
        check_cursor(fast);
        check_cursor(plain);
        if (step.rows == 0) break;
        fast.resize(step.rows, step.cols);
        plain.resize(step.rows, step.cols);
        check_cursor(fast);
        check_cursor(plain);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int rows = rows_of(data[0]), cols = cols_of(data[1]);
    std::vector<Step> steps(1);
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] != 0) {
            steps.back().output += static_cast<char>(data[i]);
            continue;
        }
        if (i + 2 >= size) break;
        steps.back().rows = rows_of(data[i + 1]);
        steps.back().cols = cols_of(data[i + 2]);
        steps.emplace_back();
        i += 2;
    }
    bool ascii = true;
    for (const auto& step : steps)
        for (const char c : step.output) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    daemon_screens(rows, cols, steps, ascii);
    app_screens(rows, cols, steps);
    return 0;
}
