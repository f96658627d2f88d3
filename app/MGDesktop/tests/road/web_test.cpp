// A web panel's page fetch()ing its own files, in the real main window against the real mgd: a
// panel of the workspace opened from its chip, its page served from the host as a person has
// it. Every fetch ends, with exactly the file's bytes: the page reports each file's length and
// hash in its title, and the test checks them against the bytes it wrote.
#include <cstdlib>
#include <random>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>

#include "MGKit/Panels/PanelWebStream.hpp"
#include "MGUI/Panels/PanelWebController.hpp"
#include "road/road_fixture.hpp"

namespace mgdesktop::testing {
namespace {

std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t h = 0x811c9dc5u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// One fetch of the page: of which file; whether the page's own thread then stops reading for a
// while (from 0.1 s on, so that the reply is flowing and backs up to the host); whether the page
// cancels it after some milliseconds.
struct Fetch {
    Fetch(int file) : file(file) {}
    Fetch(int file, int holdMs, int abortMs) : file(file), holdMs(holdMs), abortMs(abortMs) {}
    int file;
    int holdMs = 0;
    int abortMs = -1;
};

// The page: each batch's fetches run together, the batches one after another. Its title says
// how far it is, what has not ended yet, and per file the length and hash every fetch of it read
// ("mixed" when two fetches read different bytes). A cancelled fetch may end either way: by
// "AbortError", or whole when the cancel came too late.
std::string fetchingPage(const std::vector<std::string>& files, const std::vector<std::vector<Fetch>>& batches) {
    std::string names, plan;
    for (const auto& f : files) names += "\"" + f + "\",";
    for (const auto& b : batches) {
        plan += "[";
        for (const auto& f : b)
            plan += "[" + std::to_string(f.file) + "," + std::to_string(f.holdMs) + "," + std::to_string(f.abortMs) + "],";
        plan += "],";
    }
    return R"(<!doctype html><html><body><pre id=out>fetching</pre><script>
const files = [)" + names + R"(];
const batches = [)" + plan + R"(];
const total = batches.reduce((n, b) => n + b.length, 0);
const seen = files.map(() => "none");
const pending = new Map();
const errors = [];
let finished = 0, aborted = 0, next = 0;
const hash = (buffer) => {
  const b = new Uint8Array(buffer);
  let h = 0x811c9dc5;
  for (let i = 0; i < b.length; i++) h = Math.imul(h ^ b[i], 16777619);
  return (h >>> 0).toString(16);
};
const report = (state) => {
  document.title = document.getElementById("out").textContent = state + " finished=" + finished + "/" + total + " errors=" + errors.length + " aborted=" + aborted +
    " pending=" + [...pending.values()].join(",") + " |" + files.map((f, i) => " " + f + "=" + seen[i]).join("") +
    (errors.length ? " | " + errors.slice(0, 4).join("; ") : "");
};
const one = async ([file, hold, abort]) => {
  const id = next++;
  pending.set(id, files[file]);
  report("running");
  const control = new AbortController();
  if (hold > 0) setTimeout(() => { for (const until = performance.now() + hold; performance.now() < until;); }, 100);
  if (abort >= 0) setTimeout(() => control.abort(), abort);
  try {
    const r = await fetch(files[file], {signal: control.signal});
    if (!r.ok) throw new Error("status " + r.status);
    const b = await r.arrayBuffer();
    const got = b.byteLength + ":" + hash(b);
    seen[file] = seen[file] === "none" || seen[file] === got ? got : "mixed";
  } catch (e) {
    if (abort >= 0 && e.name === "AbortError") ++aborted;
    else errors.push(files[file] + " " + e);
  }
  pending.delete(id);
  ++finished;
  report("running");
};
(async () => {
  const start = performance.now();
  report("running");
  for (const batch of batches) await Promise.all(batch.map(one));
  report("done ms=" + Math.round(performance.now() - start));
})();
</script></body></html>)";
}

class WebRoad : public Road {
protected:
    struct Result {
        bool done = false;
        QString title;
        qint64 ms = 0;
    };

    // The workspace of a fresh project, shown from its sidebar row, with a chat to own its panel.
    void openWorkspace() {
        ASSERT_TRUE(mgui::PanelWebController::showsPages()) << "the road's web tests run with MG_ROAD_WEB=1";
        ASSERT_NO_FATAL_FAILURE(openWindow());
        ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": []})"));
        repo_ = gitRepository(box_.path() + "/gecko").toStdString();
        await(host_->addProject(repo_));
        ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
        workspace_ = host_->workspaces().begin()->second.id;
        ASSERT_TRUE(click("workspace-row-main"));
        ASSERT_NE(shown("new-chat-composer"), nullptr);
        chat_ = await(host_->createSession(workspace_, "scripted", std::nullopt)).id;
    }

    // Writes the files (bytes of a seeded generator, so a piece out of place shows in the hash)
    // and the page, and makes the workspace's panel that shows it.
    void serve(const std::vector<std::uint64_t>& sizes, const std::vector<std::vector<Fetch>>& batches) {
        const auto site = fs::path(repo_) / "site";
        fs::create_directories(site);
        std::mt19937_64 bytes(7);
        files_.clear();
        expected_.clear();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::string data(sizes[i], '\0');
            for (auto& c : data) c = char(bytes() >> 56);
            const auto name = "f" + std::to_string(i) + "-" + std::to_string(sizes[i]) + ".bin";
            std::ofstream(site / name, std::ios::binary) << data;
            files_.push_back(name);
            expected_[QString::fromStdString(name)] =
                QString::number(data.size()) + ":" + QString::number(fnv1a(data), 16);
        }
        std::ofstream(site / "index.html") << fetchingPage(files_, batches);
        makePanel(R"({"kind":"workspace","workspaceId":")" + workspace_ + R"("})", chat_,
                  R"([{"type":"web","id":"w","source":")" + (site / "index.html").string() + R"(","height":300}])");
    }

    // The panel opened from its chip; its page loads.
    QPointer<mgui::PanelWebController> openPanel() {
        if (!click("tab-Release")) return nullptr;
        auto* view = shown("web-panel");
        return view ? view->property("controller").value<mgui::PanelWebController*>() : nullptr;
    }

    // Waits while the page moves on: until it is done (or `enough` holds), or no fetch has
    // begun or ended for `stall`.
    Result wait(QPointer<mgui::PanelWebController> web, std::chrono::milliseconds stall,
                const std::function<bool(const QString&)>& enough = nullptr) {
        Result result;
        QElapsedTimer sinceMove;
        sinceMove.start();
        QString last;
        spinUntil([&] {
            if (!web) return true;
            result.title = web->title();
            if (result.title != last) sinceMove.restart();
            last = result.title;
            return result.title.startsWith("done") || (enough && enough(result.title)) || sinceMove.elapsed() > stall.count();
        }, 24h);
        result.done = result.title.startsWith("done");
        if (result.done) result.ms = result.title.section(' ', 1, 1).mid(3).toLongLong();
        return result;
    }

    Result run(const std::vector<std::uint64_t>& sizes, const std::vector<std::vector<Fetch>>& batches,
               std::chrono::milliseconds stall) {
        serve(sizes, batches);
        auto web = openPanel();
        return web ? wait(web, stall) : Result{};
    }

    void expectEveryFileExact(const Result& result) {
        ASSERT_TRUE(result.done) << "a fetch did not end: " << result.title.toStdString();
        EXPECT_TRUE(result.title.contains(" errors=0 ")) << result.title.toStdString();
        const auto read = readPerFile(result.title);
        for (const auto& [file, bytes] : expected_) EXPECT_EQ(read.count(file) ? read.at(file) : "", bytes) << file.toStdString();
    }

    // What the page's title says every fetch of each file read.
    std::map<QString, QString> readPerFile(const QString& title) const {
        std::map<QString, QString> out;
        for (const auto& word : title.section('|', 1, 1).split(' ', Qt::SkipEmptyParts)) {
            const auto at = word.indexOf('=');
            if (at > 0) out[word.left(at)] = word.mid(at + 1);
        }
        return out;
    }

    std::string repo_, workspace_, chat_;
    std::vector<std::string> files_;
    std::map<QString, QString> expected_;
};

// Sizes at the bounds of the body's pieces and of what may wait for the page, and of the
// engine's own reads: each alone, then all at once.
TEST_F(WebRoad, EveryFetchOfAPanelsOwnFilesEndsWithExactlyItsBytes) {
    ASSERT_NO_FATAL_FAILURE(openWorkspace());
    const std::uint64_t piece = mgkit::panelWebPiece, waits = mgkit::panelWebUnread;
    const std::vector<std::uint64_t> sizes{0, 23, 5000, 64u << 10, (512u << 10) + 1, piece - 1, piece, piece + 1,
                                           waits + 1, 20u << 20};
    std::vector<std::vector<Fetch>> batches;
    std::vector<Fetch> all;
    for (int i = 0; i < int(sizes.size()); ++i) {
        batches.push_back({i});
        all.push_back(i);
    }
    // Those of a piece or two again, each alone, the smallest most: the end comes just after
    // their last piece, while the engine may still be reading it (a hang took one in a hundred).
    for (int round = 0; round < 24; ++round)
        for (int i = 0; i < (round % 3 == 0 ? 8 : 5); ++i) batches.push_back({i});
    batches.push_back(all);
    ASSERT_NO_FATAL_FAILURE(expectEveryFileExact(run(sizes, batches, 90s)));
    shot("web-fetches");
}

// A page that stops reading for a while, so that its reply backs up to the host; fetches the
// page cancels before the reply, while it flows and while it waits for the page; the page left
// while its requests run: each ends, and the files fetched after them come whole.
TEST_F(WebRoad, FetchesThatThePageStopsReadingOrCancelsEndAndTheNextComeWhole) {
    ASSERT_NO_FATAL_FAILURE(openWorkspace());
    const std::vector<std::uint64_t> sizes{0, 23, mgkit::panelWebPiece + 1, mgkit::panelWebUnread + 1, 20u << 20};
    const std::vector<std::vector<Fetch>> batches{
        {{4, 2000, -1}}, {{4, 2000, 1000}}, {{4, 0, 0}}, {{4, 0, 40}}, {{4, 0, 400}}, {{3, 0, 20}}, {{3, 0, 200}},
        {{4, 0, 60}, 0, 1, {2, 0, 10}, 3}, {0, 1, 2, 3, 4}};
    serve(sizes, batches);
    // Left for another tab while its first reply waits for it to read, the page takes its
    // requests along; opened again, its fetches end.
    auto web = openPanel();
    ASSERT_TRUE(web);
    const auto first = wait(web, 90s, [](const QString& title) { return title.contains("pending=f4"); });
    ASSERT_FALSE(first.done) << first.title.toStdString();
    mgkit::testing::spinFor(1s);
    ASSERT_TRUE(click("tab-New chat"));
    ASSERT_TRUE(spinUntil([&] { return web.isNull(); }, 20s));
    web = openPanel();
    ASSERT_TRUE(web);
    ASSERT_NO_FATAL_FAILURE(expectEveryFileExact(wait(web, 90s)));
}

// The page of the cut test: each round (begun by the test) fetches the big file while the
// connection is cut, waits until the host answers again (a small file read whole), then fetches
// the big file again. The title says each round's outcome.
std::string cutPage(const std::string& big, const std::string& small, const std::string& smallBytes) {
    return R"(<!doctype html><html><head><link rel="icon" href="data:,"></head><body><pre id=out>ready</pre><script>
let round = 0, first = "none", second = "none", waits = 0;
const report = (state) => { document.title = document.getElementById("out").textContent =
  state + " round=" + round + " first=" + first + " second=" + second + " waits=" + waits; };
const hash = (buffer) => {
  const b = new Uint8Array(buffer);
  let h = 0x811c9dc5;
  for (let i = 0; i < b.length; i++) h = Math.imul(h ^ b[i], 16777619);
  return (h >>> 0).toString(16);
};
const read = async (name, hold) => {
  if (hold > 0) setTimeout(() => { for (const until = performance.now() + hold; performance.now() < until;); }, 100);
  try {
    const r = await fetch(name);
    if (!r.ok) return "status-" + r.status;
    const b = await r.arrayBuffer();
    return b.byteLength + ":" + hash(b);
  } catch (e) {
    return "failed";
  }
};
window.go = async (hold) => {
  ++round; first = second = "none"; waits = 0;
  report("cutting");
  first = await read(")" + big + R"(", hold);
  report("waiting");
  for (;;) {
    if (await read(")" + small + R"(", 0) === ")" + smallBytes + R"(") break;
    ++waits;
    report("waiting");
    await new Promise((r) => setTimeout(r, 100));
  }
  second = await read(")" + big + R"(", 0);
  report("done");
};
report("ready");
</script></body></html>)";
}

// The app's connections to its host cut at many moments of a fetch of the page (as `ss -K`
// cuts them): at the probe, at a piece's read before it goes out, while a piece comes, while the
// reply waits for the page to read: every fetch ends, whole or failed, and once the host answers
// again the same file comes whole.
TEST_F(WebRoad, AFetchWhoseConnectionIsCutEndsAndTheNextAfterTheReconnectionComesWhole) {
    ASSERT_NO_FATAL_FAILURE(openWorkspace());
    ASSERT_EQ(std::system("command -v ss >/dev/null"), 0) << "the cuts need ss (iproute2)";
    const std::vector<std::uint64_t> sizes{23, (mgkit::panelWebUnread + 3 * mgkit::panelWebPiece) + 1};
    serve(sizes, {});
    const std::string small = files_[0], big = files_[1];
    const auto site = fs::path(repo_) / "site";
    std::ofstream(site / "index.html")
        << cutPage(big, small, expected_[QString::fromStdString(small)].toStdString());
    auto web = openPanel();
    ASSERT_TRUE(web);
    ASSERT_TRUE(spinUntil([&] { return web && web->title().startsWith("ready"); }, 60s)) << (web ? web->title().toStdString() : "");
    QPointer<QObject> page = shown("web-panel")->property("page").value<QObject*>();
    ASSERT_TRUE(page);

    // The cut: every connection of this process to the host's port, as the kernel ends them.
    const int port = app_->daemon().lastPairing()->port;
    const std::string cut = "ss -K dst 127.0.0.1 dport = :" + std::to_string(port) + " >/dev/null 2>&1";
    // The page's reads of the host are counted as they go out (the connection's debug line).
    static std::function<void()> onRead;
    QLoggingCategory::setFilterRules(QStringLiteral("orvel.mossy.gecko.connection.debug=true"));
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtDebugMsg && text.startsWith("request ") && text.endsWith(" panelWebRead")) {
            if (onRead) onRead();
            return;
        }
        if (type == QtDebugMsg && qstrcmp(context.category, "orvel.mossy.gecko.connection") == 0) return;
        if (previous) previous(type, context, text);
    });
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        onRead = nullptr;
    });

    struct Moment {
        const char* what;
        int read;      // the read of the round at which it cuts: 1 is the probe
        int laterMs;   // -1: at once, before the read goes out; else that long after
        int holdMs;    // the page stops reading for this long from 0.1 s on
        bool quiet;    // instead: once no read has gone out for a while
    };
    const Moment moments[] = {
        {"at the probe, before it goes out", 1, -1, 0, false},
        {"while the probe is out", 1, 5, 0, false},
        {"at the first piece's read", 2, -1, 0, false},
        {"while the first piece comes", 2, 20, 0, false},
        {"between pieces", 4, -1, 0, false},
        {"while a later piece comes", 5, 40, 0, false},
        {"while the reply waits for the page to read", 0, 0, 4000, true},
    };
    const auto bigBytes = expected_[QString::fromStdString(big)];
    int round = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        const QString thisRound = QStringLiteral(" round=%1 ").arg(++round);
        int reads = 0;
        bool armed = true;
        QTimer quiet;
        quiet.setSingleShot(true);
        quiet.setInterval(800);
        QObject::connect(&quiet, &QTimer::timeout, [&] {
            if (!armed) return;
            armed = false;
            std::system(cut.c_str());
        });
        onRead = [&] {
            ++reads;
            if (!armed) return;
            if (m.quiet) {
                if (reads >= 2) quiet.start();
                return;
            }
            if (reads != m.read) return;
            armed = false;
            if (m.laterMs < 0) std::system(cut.c_str());
            else QTimer::singleShot(m.laterMs, [&] { std::system(cut.c_str()); });
        };
        ASSERT_TRUE(spinUntil([&] { return host_->isConnected(); }, 60s));
        ASSERT_TRUE(page && QMetaObject::invokeMethod(page, "runJavaScript", Q_ARG(QString, QStringLiteral("go(%1)").arg(m.holdMs))));
        ASSERT_TRUE(spinUntil([&] { return web && web->title().contains(thisRound); }, 30s));
        const auto result = wait(web, 60s);
        onRead = nullptr;
        ASSERT_TRUE(result.title.startsWith("done")) << "a fetch did not end: " << result.title.toStdString();
        EXPECT_FALSE(armed) << "no cut came: " << reads << " reads";
        const auto second = result.title.section(" second=", 1).section(' ', 0, 0);
        EXPECT_EQ(second, bigBytes) << result.title.toStdString();
        const auto first = result.title.section(" first=", 1).section(' ', 0, 0);
        EXPECT_TRUE(first == "failed" || first == bigBytes) << result.title.toStdString();
    }
}

// Outside CI: MG_ROAD_WEB_SOAK=N fetches of files of random sizes up to 20 MiB, in random orders,
// up to eight at once, a few cancelled or left unread a while. Prints the run's figures.
TEST_F(WebRoad, ManyFetchesOfRandomSizesAllEnd) {
    const int fetches = qEnvironmentVariableIntValue("MG_ROAD_WEB_SOAK");
    if (fetches <= 0) GTEST_SKIP() << "a soak: MG_ROAD_WEB_SOAK=1000";
    ASSERT_NO_FATAL_FAILURE(openWorkspace());
    std::mt19937 random(qEnvironmentVariableIntValue("MG_ROAD_WEB_SEED") + 1);
    // Sizes spread evenly over their magnitudes, 0 B to 20 MiB, the bounds among them.
    std::vector<std::uint64_t> sizes{0, 1, 23, mgkit::panelWebPiece, mgkit::panelWebPiece + 1, mgkit::panelWebUnread + 1, 20u << 20};
    std::uniform_real_distribution<double> magnitude(0, std::log2(double(20u << 20)));
    while (sizes.size() < 48) sizes.push_back(std::uint64_t(std::exp2(magnitude(random))));
    std::vector<std::vector<Fetch>> batches;
    std::uniform_int_distribution<int> file(0, int(sizes.size()) - 1), together(1, 8);
    for (int left = fetches; left > 0;) {
        std::vector<Fetch> b;
        // One in twenty cancelled by the page within half a second, one in fifty while the page
        // stops reading for up to a second.
        for (int n = std::min(left, together(random)); n > 0; --n) {
            const int f = file(random), roll = int(random() % 100);
            b.push_back(roll < 5 ? Fetch(f, 0, int(random() % 500)) : roll < 7 ? Fetch(f, int(random() % 1000), -1) : Fetch(f));
        }
        left -= int(b.size());
        batches.push_back(b);
    }
    const auto result = run(sizes, batches, 120s);
    int cancels = 0, holds = 0;
    for (const auto& b : batches)
        for (const auto& f : b) {
            cancels += f.abortMs >= 0;
            holds += f.holdMs > 0;
        }
    std::printf("web_soak_cancels %d\nweb_soak_unread_pauses %d\n", cancels, holds);
    const auto read = readPerFile(result.title);
    int exact = 0;
    for (const auto& [f, bytes] : expected_) exact += read.count(f) && read.at(f) == bytes;
    std::uint64_t fetched = 0;
    for (const auto& b : batches)
        for (const auto& f : b) fetched += sizes[std::size_t(f.file)];
    std::printf("web_soak_fetches %d\nweb_soak_batches %zu\nweb_soak_files %zu\nweb_soak_fetched_bytes %llu\nweb_soak_done %d\n"
                "web_soak_exact_files %d\nweb_soak_ms %lld\ntitle %s\n",
                fetches, batches.size(), sizes.size(), (unsigned long long)fetched, int(result.done), exact, (long long)result.ms,
                result.title.left(400).toUtf8().constData());
    ASSERT_TRUE(result.done) << "a fetch did not end: " << result.title.toStdString();
    EXPECT_TRUE(result.title.contains(" errors=0 ")) << result.title.toStdString();
    EXPECT_EQ(exact, int(expected_.size())) << result.title.toStdString();
}

} // namespace
} // namespace mgdesktop::testing
