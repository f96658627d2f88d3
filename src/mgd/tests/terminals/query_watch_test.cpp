// The daemon tells whether output held a query without libvterm: it must say what libvterm, fed
// the same output through the screens' filters, says by answering.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>

#include "mgd/terminals/query_watch.hpp"
#include "mgd/terminals/screen.hpp"

namespace mgd::query_watch_testing {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Whether libvterm and the watch agree on each of the pieces, fed one after the other.
void expect_agree(const std::vector<std::string_view>& pieces, const std::string& name) {
    terminals::Screen screen(24, 80);
    terminals::QueryWatch watch;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        screen.feed(bytes(pieces[i]));
        watch.take(bytes(pieces[i]));
        const bool answered = screen.take_queried();
        EXPECT_EQ(watch.take_queried(), answered) << name << " piece " << i;
    }
}

TEST(QueryWatch, SaysWhatLibvtermAnswersWhereverTheOutputIsCut) {
    const std::string cases[] = {
        "\x1b[c", "\x1b[0c", "\x1b[1c", "\x1b[>c", "\x1b[>0;1c", "\x1b[=c", "\x1b[ c", "\x1b[5n", "\x1b[6n",
        "\x1b[?6n", "\x1b[?5n", "\x1b[4n", "\x1b[6$n", "\x1b[?>6n", "\x1b[6\x08n", "\x1b[6\x18n", "\x1b[6\x1b[c",
        "\x1b]0;title\x07\x1b[c", "\x1b]0;\x1b[6n", "\x1bP$qm\x1b\\x\x1b[c", "\x1bPx\x1b[6n", "\x1b#8\x1b[c",
        "\x1b(\x1b[c", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17c", "\x1b[0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15c",
        "\x1b[?6$p\x1b[5n", "plain text\r\n", "\xe2\x1b[c", "\x1b[6:1n", "\x1b\x1b[c", "\x1b[\x7f" "6n",
    };
    for (const auto& c : cases) {
        expect_agree({c}, c);
        for (std::size_t cut = 1; cut < c.size(); ++cut)
            expect_agree({std::string_view(c).substr(0, cut), std::string_view(c).substr(cut)}, c + " cut " + std::to_string(cut));
    }
}

// Streams drawn from the bytes that matter to sequences, written in pieces.
TEST(QueryWatch, AgreesWithLibvtermOnRandomStreams) {
    const std::string alphabet = std::string("\x1b[]P\\?>=;:$ \x07\x18\x08\x7f" "0156cnx#(", 25) + std::string(1, '\0');
    std::mt19937 random(114);
    for (int round = 0; round < 3000; ++round) {
        std::string stream;
        const int length = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) stream += alphabet[random() % alphabet.size()];
        std::vector<std::string_view> pieces;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 6, stream.size() - at);
            pieces.push_back(std::string_view(stream).substr(at, n));
            at += n;
        }
        expect_agree(pieces, "round " + std::to_string(round));
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
} // namespace mgd::query_watch_testing
