// The queries no emulator here answers are taken out of a program's output whole, wherever the
// output is cut between two reads; every other byte passes, in order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mg_proto/terminal_queries.hpp"

namespace { namespace MG_UNITY_ID {

TEST(TerminalQueryFilter, TakesOutSettingAndModeRequestsWholeAtEveryCut) {
    struct Case {
        const char* name;
        std::string output;
        std::string passed;
    };
    const std::vector<Case> cases{
        {"settings of an unknown kind", "a\x1bP$qzz\x1b\\b", "ab"},
        {"settings ended by a bell", "a\x1bP$q q\ab", "ab"},
        {"settings ended by a new sequence", "a\x1bP$qm\x1b[31mb", "a\x1b[31mb"},
        {"a cancelled string", "a\x1bP$qm\x18" "b", "a\x18" "b"},
        {"a private mode request", "a\x1b[?25$pb", "ab"},
        {"an ANSI mode request", "a\x1b[4$pb", "ab"},
        {"device attributes pass", "a\x1b[c\x1b[>cb", "a\x1b[c\x1b[>cb"},
        {"a soft reset passes", "\x1b[!p", "\x1b[!p"},
        {"colours and cursor saves pass", "\x1b[1;31mr\x1b" "7x\x1b" "8", "\x1b[1;31mr\x1b" "7x\x1b" "8"},
        {"an escape twice", "a\x1b\x1b[cb", "a\x1b\x1b[cb"},
        {"a control inside a sequence", "\x1b[3\r1m", "\r\x1b[31m"},
        {"8-bit bytes are text", "\xc3\xa9\x90$qzz\x9c", "\xc3\xa9\x90$qzz\x9c"},
        {"as many parameters as the engine keeps pass", "a\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6mb",
         "a\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6mb"},
        {"more parameters than the engine keeps", "a\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7mb", "ab"},
        {"empty parameters count", "a\x1b[;;;;;;;;;;;;;;;;Hb", "ab"},
        {"colons count", "a\x1b[38:2:1:2:3:4:5:6:7:8:9:0:1:2:3:4:5mb", "ab"},
    };
    for (const auto& k : cases) {
        for (std::size_t cut = 0; cut <= k.output.size(); ++cut) {
            mg_proto::TerminalQueryFilter f;
            std::string out = f.take(k.output.substr(0, cut));
            out += f.take(k.output.substr(cut));
            EXPECT_EQ(out, k.passed) << k.name << ", cut at " << cut;
        }
    }
}

TEST(TerminalQueryFilter, ASequencePastTheLimitIsDroppedAndTheTextAfterItPasses) {
    mg_proto::TerminalQueryFilter f;
    const std::string garbage = "\x1b[" + std::string(mg_proto::TerminalQueryFilter::sequence_limit * 4, '1') + "m";
    EXPECT_EQ(f.take(garbage + "after"), "after");
}

// libvterm keeps a left margin past the last column on the right edge, where no column is, and
// puts the cursor there in origin mode: such a margin is dropped, any other passes.
TEST(TerminalQueryFilter, ALeftMarginPastTheLastColumnIsDropped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[11s", ""},
        {"\x1b[11;12s", ""},
        {"\x1b[00000011:3s", ""},
        {"\x1b[99999999999999999999s", ""},
        {"\x1b[10s", "\x1b[10s"},
        {"\x1b[2;11s", "\x1b[2;11s"},
        {"\x1b[s", "\x1b[s"},
        {"\x1b[?11s", "\x1b[?11s"}, // not a margin
        {"\x1b[11 s", "\x1b[11 s"},
    };
    for (const auto& [output, expected] : cases) {
        mg_proto::TerminalQueryFilter f;
        EXPECT_EQ(f.take(output + "a"), output + "a") << "width not known: " << output;
        f.set_columns(10);
        EXPECT_EQ(f.take(output + "a"), expected + "a") << output;
    }
}

// The screens mend every character but ASCII to U+FFFD on a single column before this filter;
// what it held from a wider screen is mended the same way when the screen becomes one.
TEST(TerminalQueryFilter, ASequenceHeldAcrossANarrowingToOneColumnHoldsOnlyNarrowCharacters) {
    const std::string wide = "\xe4\xa8\xa4", fffd = "\xef\xbf\xbd";
    mg_proto::TerminalQueryFilter f;
    std::string out = f.take("\x1b[" + fffd + wide + "\xc3\xa9" + "1");
    f.set_single_column(true);
    out += f.take("r" + wide);
    EXPECT_EQ(out, "\x1b[" + fffd + fffd + fffd + "1r" + wide); // text after it is the screens' to mend

    mg_proto::TerminalQueryFilter wider;
    out = wider.take("\x1b[" + wide);
    wider.set_single_column(false);
    out += wider.take("r");
    EXPECT_EQ(out, "\x1b[" + wide + "r");
}

} } // namespace
