/*
 * Holds one terminal screen behind a descriptor and keeps it current from the messages that arrive
 * there. The base server's loop, entered through `run`, calls the overrides of `Served`, which
 * feed output into the screen, change its size or replace it. A read request is answered on the
 * same descriptor from whatever the screen holds at that moment, so an answer reflects the output
 * handled before it and nothing later.
 */
#include "mgd/terminals/screen_process.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "mg/terminal_host/server.hpp"
#include "mgd/terminals/screen.hpp"
#include "mgd/terminals/screen_link.hpp"

namespace mgd::terminals::screen_process {

namespace {

namespace link = screen_link;

// Read at once: the daemon's reads wait behind the output read before them, so a screen takes
// output in small steps.
constexpr std::size_t read_size = 64 * 1024;

class Served final : public mg::terminal_host::Server {
public:
    // Starting with a 1 by 1 screen keeps `screen_` non-null, so output or a read handled before
    // the first reset or resize has a screen to work on.
    Served(int fd, bool faults)
        : Server(fd, faults, link::test_faults::markers, read_size), screen_(std::make_unique<Screen>(1, 1)) {}

private:
    void output(const char* bytes, std::size_t n) override {
        screen_->feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), n));
    }
    void resize(int rows, int cols) override {
        screen_->resize(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    }
    void reset(int rows, int cols) override {
        screen_.reset(); // one screen at a time
        screen_ = std::make_unique<Screen>(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    }

    bool control(std::uint8_t kind, std::string_view body) override {
        if (kind != link::code(link::Kind::read)) return false;
        link::Read read{};
        // Copies no more than the struct holds: a shorter body leaves the remaining fields zero,
        // and extra bytes of a longer one are ignored.
        std::memcpy(&read, body.data(), std::min(sizeof read, body.size()));
        return answer(read);
    }

    bool answer(const link::Read& read) {
        if (crash_due()) mg::terminal_host::crash_for_a_test();
        link::Answer a{};
        a.id = read.id;
        a.alternate = screen_->alternate();
        a.application_cursor = screen_->application_cursor();
        std::string text;
        // The alternate screen's text is sent even when the request did not ask for it. `has_text`
        // tells a text that is empty from one that was left out.
        if (read.text || a.alternate) {
            text = screen_->text();
            a.has_text = 1;
        }
        // The head announces the struct and the text together, so both must follow in this order
        // and at exactly this length.
        std::string out = link::shared::head(link::code(link::Kind::answer), sizeof a + text.size());
        out.append(reinterpret_cast<const char*>(&a), sizeof a);
        out += text;
        return mg::terminal_host::write_all(fd_, out);
    }

    std::unique_ptr<Screen> screen_;
};

} // namespace

int serve(int fd, bool faults) { return Served(fd, faults).run(); }

} // namespace mgd::terminals::screen_process
