// The terminal bridge between a terminal view's emulator and its host: frames fed in order, query
// answers only for live output, keys and clicks as input frames, sizes as terminalResize, and a
// detach that leaves a newer view of the same terminal attached. Against a fake host where the
// exact frames matter, and a real shell on the real mgd.
#include "host_model_fake_host.hpp"
#include "host_model_support.hpp"
#include "MGKit/Terminal/TerminalBridge.hpp"

#include <QRegularExpression>

#include "mg_proto/terminal.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using Op = TerminalFrame::Op;

struct BridgeOnFakeHost : FakeHostModel {
    std::vector<TerminalFrame> received;
    std::vector<mg_proto::json::Value> resizes;
    BridgeOnFakeHost() {
        host.onTerminal = [this](FakeHost::Peer&, const TerminalFrame& f) { received.push_back(f); };
        before = [this](FakeHost::Peer& p, const FakeHost::Request& r) {
            if (r.method == "terminalResize") resizes.push_back(r.params);
            if (r.method != "terminalAttach") return;
            // The screen as it stands, with a query an emulator would answer, then live output
            // with the same query.
            p.sendSealed(FrameKind::Terminal, TerminalFrame{Op::Snapshot, 7, "$ \x1b[6n"}.encoded());
            p.sendSealed(FrameKind::Terminal, TerminalFrame{Op::Output, 7, "ok\x1b[6n"}.encoded());
            p.sendSealed(FrameKind::Terminal, TerminalFrame{Op::Output, 8, "other terminal"}.encoded());
        };
    }
    std::vector<TerminalFrame> of(Op op) const {
        std::vector<TerminalFrame> out;
        for (const auto& f : received)
            if (f.op == op) out.push_back(f);
        return out;
    }
};

TEST_F(BridgeOnFakeHost, SnapshotIsFedWithoutRepliesAndLiveQueriesAreAnswered) {
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    TerminalBridge b(&m, 7, 24, 80);
    b.attach();
    ASSERT_TRUE(spinUntil([&] { return b.screen().rowText(0) == "$ ok"; }));
    ASSERT_TRUE(spinUntil([&] { return !of(Op::Reply).empty(); }));
    spinFor(100ms);
    // One answer, to the output's query, at the cursor after "$ ok".
    ASSERT_EQ(of(Op::Reply).size(), 1u);
    EXPECT_EQ(of(Op::Reply)[0].payload, QByteArray("\x1b[1;5R"));
    EXPECT_EQ(of(Op::Reply)[0].terminalId, 7u);
    EXPECT_TRUE(of(Op::Input).empty());
    EXPECT_EQ(b.framesFed(), 2u);
    // The size this view has went to the host when it attached.
    ASSERT_TRUE(spinUntil([&] { return !resizes.empty(); }));
    EXPECT_EQ(resizes[0].find("cols")->as_uint(), 80u);
    EXPECT_EQ(resizes[0].find("rows")->as_uint(), 24u);

    // Keys are input frames; a claim is an empty input frame.
    b.screen().type("ls\n");
    b.claim();
    ASSERT_TRUE(spinUntil([&] { return of(Op::Input).size() == 2; }));
    EXPECT_EQ(of(Op::Input)[0].payload, QByteArray("ls\r"));
    EXPECT_TRUE(of(Op::Input)[1].payload.isEmpty());
    EXPECT_EQ(of(Op::Reply).size(), 1u);

    // A new size resizes the host's terminal; the same size sends nothing more.
    b.resize(30, 100);
    b.resize(30, 100);
    ASSERT_TRUE(spinUntil([&] { return resizes.size() == 2; }));
    EXPECT_EQ(resizes[1].find("cols")->as_uint(), 100u);
    EXPECT_EQ(resizes[1].find("rows")->as_uint(), 30u);
    spinFor(100ms);
    EXPECT_EQ(resizes.size(), 2u);

    // Detached, the bridge drops what still comes.
    b.detach();
    EXPECT_FALSE(m.terminalViewer(7));
    host.peers().back()->sendSealed(FrameKind::Terminal, TerminalFrame{Op::Output, 7, "\r\nlate"}.encoded());
    spinFor(200ms);
    EXPECT_EQ(b.framesFed(), 2u);
    EXPECT_EQ(b.screen().rowText(1), "");
    m.stop();
}

// A paste goes as one input frame, whole and between the keys typed around it; the host's
// refusal of an input is told in words and never drawn on the screen.
TEST_F(BridgeOnFakeHost, ABigPasteGoesWholeInOrderAndARefusalIsToldNotDrawn) {
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    TerminalBridge b(&m, 7, 24, 80);
    b.attach();
    ASSERT_TRUE(spinUntil([&] { return b.screen().rowText(0) == "$ ok"; }));
    QString paste(5 << 20, QLatin1Char(' '));
    for (int i = 0; i < paste.size(); ++i) paste[i] = QLatin1Char(char('a' + (i * 7 + i / 4093) % 26));
    b.screen().type("a");
    b.screen().paste(paste);
    b.screen().type("b");
    ASSERT_TRUE(spinUntil([&] { return of(Op::Input).size() == 3; }, 30s));
    EXPECT_EQ(of(Op::Input)[0].payload, QByteArray("a"));
    EXPECT_TRUE(of(Op::Input)[1].payload == paste.toLatin1()) << "the paste was cut or reordered";
    EXPECT_EQ(of(Op::Input)[2].payload, QByteArray("b"));
    EXPECT_TRUE(b.refusal().isEmpty());

    int told = 0;
    QObject::connect(&b, &TerminalBridge::refusalChanged, [&] { ++told; });
    const auto fed = b.framesFed();
    host.peers().back()->sendSealed(FrameKind::Terminal, TerminalFrame{Op::Refused, 7, "could not take it"}.encoded());
    host.peers().back()->sendSealed(FrameKind::Terminal, TerminalFrame{Op::Refused, 8, "another terminal's"}.encoded());
    ASSERT_TRUE(spinUntil([&] { return !b.refusal().isEmpty(); }));
    EXPECT_EQ(b.refusal(), "could not take it");
    EXPECT_EQ(b.screen().rowText(0), "$ ok");
    EXPECT_EQ(b.screen().rowText(1), "");
    EXPECT_EQ(b.framesFed(), fed);
    b.dismissRefusal();
    EXPECT_TRUE(b.refusal().isEmpty());
    EXPECT_EQ(told, 2);

    // Past what a terminal takes, nothing is sent and the words are the host's own.
    b.screen().paste(QString(int(mg_proto::terminal::input_limit) + 1, QLatin1Char('x')));
    EXPECT_EQ(b.refusal().toStdString(), mg_proto::terminal::refusal_text(mg_proto::terminal::input_limit + 1, 0));
    spinFor(200ms);
    EXPECT_EQ(of(Op::Input).size(), 3u);
    m.stop();
}

TEST_F(BridgeOnFakeHost, WithoutAConnectionKeysAreLostQuietly) {
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    TerminalBridge b(&m, 7);
    b.attach();
    b.screen().type("x");
    b.claim();
    b.resize(10, 10);
    spinFor(50ms);
    EXPECT_EQ(b.screen().cols(), 10);
    EXPECT_TRUE(received.empty());
}

TEST(BridgeOnRealHost, AShellRunsWhatIsTypedAndANewerViewKeepsItsFrames) {
    Daemon d;
    auto m = connectedModel(d);
    auto t = await(m->createTerminal(std::nullopt, 80, 24));
    TerminalBridge first(m.get(), t.id, 24, 80);
    first.attach();
    // The shell's prompt comes first; what it runs shows under it.
    ASSERT_TRUE(spinUntil([&] { return !first.screen().text().trimmed().isEmpty(); }, 30s)) << "no prompt";
    first.screen().type("echo hi-$((40+2))\n");
    ASSERT_TRUE(spinUntil([&] { return first.screen().text().contains("hi-42"); }, 30s)) << first.screen().text().toStdString();

    // A second view of the same terminal takes over; the first one's detach leaves it attached.
    TerminalBridge second(m.get(), t.id, 30, 100);
    second.attach();
    ASSERT_TRUE(spinUntil([&] { return second.screen().text().contains("hi-42"); }, 30s)) << "no snapshot";
    first.detach();
    EXPECT_EQ(m->terminalViewer(t.id), second.viewer());
    second.screen().type("printf 'x%sy\\n' -second-\n");
    ASSERT_TRUE(spinUntil([&] { return second.screen().text().contains("x-second-y"); }, 30s))
        << second.screen().text().toStdString();
    // The host's terminal took the newer view's size.
    ASSERT_TRUE(spinUntil([&] {
        const auto& all = m->terminals();
        auto it = all.find(t.id);
        return it != all.end() && it->second.cols == 100 && it->second.rows == 30;
    }));
    second.detach();
    EXPECT_FALSE(m->terminalViewer(t.id));
}

TEST(BridgeOnRealHost, AnswersReachAProgramThatAsksAndNeverTheShellsLine) {
    Daemon d;
    auto m = connectedModel(d);
    auto t = await(m->createTerminal(std::nullopt, 80, 24));
    TerminalBridge view(m.get(), t.id, 24, 80);
    view.attach();
    const auto shown = [&](const QString& s) { return spinUntil([&] { return view.screen().text().contains(s); }, 30s); };
    ASSERT_TRUE(spinUntil([&] { return !view.screen().text().trimmed().isEmpty(); }, 30s)) << "no prompt";
    view.screen().type("PS1='$ ' exec bash --norc --noprofile\n");
    view.screen().type("clear\n");
    spinFor(500ms);
    // A program that reads raw and asks gets the emulator's answer.
    view.screen().type("stty -icanon -echo; printf '\\033[c'; IFS= read -r -d c -t 10 x; stty icanon echo; echo \"got=[${x:1}]\"\n");
    ASSERT_TRUE(shown("got=[[?1;2]")) << view.screen().text().toStdString();
    // Queries in a file shown with cat: nobody reads the answers, so none may reach the shell's
    // next line, nor show as echoed text.
    view.screen().type("printf '\\033[c\\033[6n\\033P$qm\\033\\\\' > queries; cat queries; sleep 1; IFS= read -r -t 2 x; echo \"line=[$x]\"\n");
    ASSERT_TRUE(spinUntil([&] { return view.screen().text().contains(QRegularExpression("(?m)^line=\\[")); }, 30s))
        << view.screen().text().toStdString();
    spinFor(500ms);
    view.screen().type("\n");
    spinFor(500ms);
    const auto text = view.screen().text();
    EXPECT_TRUE(text.contains("line=[]")) << text.toStdString();
    EXPECT_FALSE(text.contains("^[")) << text.toStdString();
    EXPECT_FALSE(text.contains("1;2c")) << text.toStdString();
    // The shell's line after the command is empty: its rows end in bare prompts.
    const auto rows = text.split(QLatin1Char('\n'));
    const auto after = rows.mid(int(rows.indexOf(QRegularExpression("^line=\\[.*"))) + 1);
    ASSERT_FALSE(after.isEmpty()) << text.toStdString();
    for (const auto& row : after) {
        if (!row.trimmed().isEmpty()) {
            EXPECT_EQ(row.trimmed(), "$") << text.toStdString();
        }
    }
    view.detach();
}

} } // namespace
} // namespace mgkit::testing
