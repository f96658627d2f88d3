// The transcript view offscreen on the software renderer: a 10,000-entry chat opened (time to the
// first frame at the bottom, resident memory added), 2,000 chunks streamed at 200 chunks/s into
// the open view (intervals between frames, frames dropped), and a scroll from the bottom to the
// top (steps whose frame took over 16 ms, and gaps between frames shown over 16 ms). The scrolled
// chat closed (time to the next frame), and a second 10,000-entry chat with 200 images opened
// into the emptied view. That chat is also opened in a process of its own (`images`), as the
// first chat is: its time, how many image views were built and how many pictures were decoded
// (only those near the screen should be). After the scroll the engine's heap has grown by
// thousands of rows' objects, and collecting it lands on the next open; the fresh process keeps
// the two figures apart.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QBuffer>

#include "MGKit/Media/Images/ImageThumbnails.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGUI/Controls/FrameIncubator.hpp"
#include "transcript_bench.hpp"
#include "view_bench.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)

namespace {

using namespace mgkit;
using view_bench::percentile;
using transcript_bench::chunk;
using transcript_bench::item;
using view_bench::spin;
using Steady = std::chrono::steady_clock;

double rssMb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Image views built: rows' items hang under their visual parents, not always their object parents.
int imageViewsIn(QQuickWindow* window) {
    int n = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == QLatin1String("attachment-image") || i->objectName() == QLatin1String("attachment-image-loading"))
            ++n;
        for (auto* c : i->childItems()) walk(c);
    };
    walk(window->contentItem());
    return n;
}

} // namespace

int main(int argc, char** argv) {
    // With MG_SHOT_DIR set, the scroll is also saved as pictures, in a window on the platform
    // the environment names (a real one under Xvfb), to look at how it scrolls.
    const auto shotDir = qEnvironmentVariable("MG_SHOT_DIR");
    view_bench::useSoftwareOffscreen();
    if (!shotDir.isEmpty() && qEnvironmentVariableIsSet("MG_SHOT_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qgetenv("MG_SHOT_PLATFORM"));
    QGuiApplication app(argc, argv);
    const bool imagesOnly = argc > 1 && std::strcmp(argv[1], "images") == 0;

    // A chat of 10,000 entries: turns of a prompt and a Markdown reply.
    HostModel host(HostRecord{"local", "Bench", std::nullopt, {}, std::nullopt, std::nullopt, true},
                   mg_crypto::KeyPair::generate(), "bench");
    HostSnapshot s;
    AgentSession chat;
    chat.id = "c1";
    chat.agentId = "claude";
    s.sessions.push_back(chat);
    std::vector<JournalItem> journal;
    std::int64_t seq = 0;
    for (int turn = 0; turn < 5000; ++turn) {
        journal.push_back(item(++seq, R"({"kind":"userPrompt","content":[{"type":"text","text":"question )" +
                                          std::to_string(turn) + R"("}]})"));
        journal.push_back(item(++seq, chunk("An **answer** to question " + std::to_string(turn) +
                                            ", with a list:\n\n- one\n- two\n\nand `code`.")));
        journal.push_back(item(++seq, R"({"kind":"turnEnded","stopReason":"end_turn"})"));
    }
    s.journals["c1"] = journal;
    // The same turns, every 25th prompt with an image, the last turn's too: 200 images.
    AgentSession pictures = chat;
    pictures.id = "c2";
    s.sessions.push_back(pictures);
    std::vector<JournalItem> withImages;
    std::int64_t seq2 = 0;
    QByteArray picture;
    {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(QColor(90, 140, 200));
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    for (int turn = 0; turn < 5000; ++turn) {
        const std::string id = "00000000-0000-4000-8000-" + QStringLiteral("%1").arg(turn, 12, 10, QLatin1Char('0')).toStdString();
        const bool withImage = turn % 25 == 24;
        const std::string image = withImage ? R"(,{"type":"image","attachmentId":")" + id + R"("})" : std::string();
        if (withImage) s.attachments[id] = picture;
        withImages.push_back(item(++seq2, R"({"kind":"userPrompt","content":[{"type":"text","text":"question )" +
                                              std::to_string(turn) + R"("})" + image + "]}"));
        withImages.push_back(item(++seq2, chunk("An **answer** to question " + std::to_string(turn) +
                                                ", with a list:\n\n- one\n- two\n\nand `code`.")));
        withImages.push_back(item(++seq2, R"({"kind":"turnEnded","stopReason":"end_turn"})"));
    }
    for (auto& i : withImages) i.sessionId = "c2";
    s.journals["c2"] = withImages;
    host.restore(s, ConnectionState::connected());

    QQmlEngine engine;
    // The app's incubation controller: asynchronous loads built in slices after frames.
    mgui::FrameIncubator::install(engine);
    auto root = view_bench::loadWindow(engine, transcript_bench::window);
    if (!root) return 1;
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    auto* view = root->property("view").value<QQuickItem*>();
    auto* model = view->property("model").value<ChatTranscriptModel*>();
    auto* flick = view->findChild<QQuickItem*>(QStringLiteral("chat-transcript"));
    std::vector<Steady::time_point> swaps;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swaps.push_back(Steady::now()); }, Qt::DirectConnection);
    spin([&] { return swaps.size() >= 2; }, 5000);
    auto atBottom = [&] {
        const double y = flick->property("contentY").toDouble(), ch = flick->property("contentHeight").toDouble();
        return model->count() > 0 && y + flick->height() >= ch - 1;
    };

    if (imagesOnly) {
        const auto t1 = Steady::now();
        view->setProperty("host", QVariant::fromValue(&host));
        view->setProperty("sessionId", QStringLiteral("c2"));
        swaps.clear();
        spin([&] { return !swaps.empty() && model->count() > 0 && atBottom(); }, 20000);
        const double ms = std::chrono::duration<double, std::milli>((swaps.empty() ? Steady::now() : swaps.back()) - t1).count();
        spin([] { return false; }, 1000);
        std::printf("transcript_open_10k_200_images_ms %.1f ms\n", ms);
        std::printf("transcript_open_200_images_views_built %d views\n", imageViewsIn(window));
        std::printf("transcript_open_images_decoded %d images\n", ImageThumbnails::shared().decodesStarted());
        return 0;
    }

    // Open.
    const double rss0 = rssMb();
    const auto t0 = Steady::now();
    view->setProperty("host", QVariant::fromValue(&host));
    view->setProperty("sessionId", QStringLiteral("c1"));
    swaps.clear();
    spin([&] { return !swaps.empty() && atBottom(); }, 20000);
    const double openMs = std::chrono::duration<double, std::milli>((swaps.empty() ? Steady::now() : swaps.back()) - t0).count();
    spin([] { return false; }, 2500); // settled
    const double openRss = rssMb() - rss0;

    // Stream 2,000 chunks at 200 chunks/s into the open view, the chat working.
    namespace ev = mg_proto::messages::events;
    chat.activity = AgentActivity::Working;
    host.apply(HostEvent{"sessionChanged", mg_proto::messages::Event{ev::SessionChanged{chat}}, std::nullopt});
    journal.push_back(item(++seq, R"({"kind":"userPrompt","content":[{"type":"text","text":"stream"}]})"));
    host.apply(HostEvent{"journalAppended", mg_proto::messages::Event{ev::JournalAppended{journal.back()}}, std::nullopt});
    int sent = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        auto i = item(++seq, chunk("word " + std::to_string(sent) + (sent % 20 == 19 ? "\n\n" : " ")));
        host.apply(HostEvent{"journalAppended", mg_proto::messages::Event{ev::JournalAppended{i}}, std::nullopt});
        if (++sent == 2000) feed.stop();
    });
    swaps.clear();
    feed.start(5);
    spin([&] { return sent >= 2000; }, 60000);
    // The time between one frame shown and the next, from frame `first` on.
    const auto gapsFrom = [&](std::size_t first) {
        std::vector<double> gaps;
        for (std::size_t i = first + 1; i < swaps.size(); ++i)
            gaps.push_back(std::chrono::duration<double, std::milli>(swaps[i] - swaps[i - 1]).count());
        return gaps;
    };
    const std::vector<double> intervals = gapsFrom(0);
    int dropped = 0;
    for (double d : intervals)
        if (d > 1000.0 / 60.0 * 1.5) dropped += int(d / (1000.0 / 60.0)) - 1;

    // Scroll from the bottom to the top, a screen's third a step, earlier pages loading on the way.
    chat.activity = AgentActivity::Idle;
    host.apply(HostEvent{"sessionChanged", mg_proto::messages::Event{ev::SessionChanged{chat}}, std::nullopt});
    spin([] { return false; }, 1000);
    int over = 0, steps = 0;
    const auto scrollSwaps0 = swaps.size();
    std::vector<double> stepMs;
    QElapsedTimer scrolling;
    scrolling.start();
    for (; scrolling.elapsed() < 120000; ++steps) {
        const double y = flick->property("contentY").toDouble();
        if (y <= 0 && !model->hasEarlier()) break;
        const auto before = swaps.size();
        const auto s0 = Steady::now();
        flick->setProperty("contentY", std::max(0.0, y - 260.0));
        spin([&] { return swaps.size() > before; }, 1000);
        const double ms = std::chrono::duration<double, std::milli>(Steady::now() - s0).count();
        stepMs.push_back(ms);
        if (ms > 16.0) ++over;
        if (!shotDir.isEmpty() && (steps == 5 || steps == 40 || steps == 41 || steps == 300 || steps == 1200))
            window->grabWindow().save(shotDir + QStringLiteral("/transcript-scroll-%1.png").arg(steps));
    }

    // What the person sees of it: the time between one frame shown and the next. A step's time
    // also holds work done right after its frame (the rows ahead), which comes before the next.
    const std::vector<double> gaps = gapsFrom(scrollSwaps0);
    const int gapsOver = int(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 16.0; }));
    // How far back the scroll got: the rows built by then, of all the chat's entries; and the
    // memory the rows read back hold (parking keeps few of them built).
    const int scrollRows = model->count();
    const double scrollRss = rssMb() - rss0;
    const auto scrollEntries = model->entryCount();

    // The scrolled chat closed: its thousands of built rows let go, to the next frame. Apart
    // from the next open, which is timed from an empty view as the first one is.
    swaps.clear();
    const auto tc = Steady::now();
    view->setProperty("sessionId", QString());
    spin([&] { return !swaps.empty(); }, 5000);
    const double closeMs = std::chrono::duration<double, std::milli>((swaps.empty() ? Steady::now() : swaps.front()) - tc).count();
    spin([] { return false; }, 1000);

    // The chat with 200 images, into the view the scrolled chat left.
    swaps.clear();
    const auto t1 = Steady::now();
    view->setProperty("sessionId", QStringLiteral("c2"));
    spin([&] { return !swaps.empty() && model->count() > 0 && atBottom(); }, 20000);
    const double afterScrollMs = std::chrono::duration<double, std::milli>((swaps.empty() ? Steady::now() : swaps.back()) - t1).count();

    std::printf("transcript_open_10k_ms %.1f ms\n", openMs);
    std::printf("transcript_open_10k_rss_mb %.1f MB\n", openRss);
    std::printf("transcript_stream_frame_p50_ms %.1f ms\n", percentile(intervals, 0.5));
    std::printf("transcript_stream_frame_p99_ms %.1f ms\n", percentile(intervals, 0.99));
    std::printf("transcript_stream_dropped_frames %d frames\n", dropped);
    std::printf("transcript_scroll_frames_over_16ms %d frames\n", over);
    std::printf("transcript_scroll_frame_p99_ms %.1f ms\n", percentile(stepMs, 0.99));
    std::printf("transcript_scroll_frame_max_ms %.1f ms\n", stepMs.empty() ? 0.0 : *std::max_element(stepMs.begin(), stepMs.end()));
    std::printf("transcript_scroll_frame_gaps_over_16ms %d frames\n", gapsOver);
    std::printf("transcript_scroll_frame_gap_p99_ms %.1f ms\n", percentile(gaps, 0.99));
    std::printf("transcript_scroll_seconds %.1f s\n", double(scrolling.elapsed()) / 1000.0);
    std::printf("transcript_scroll_steps %d steps\n", steps);
    std::printf("transcript_scroll_rows_built %d rows\n", scrollRows);
    std::printf("transcript_scroll_rss_mb %.1f MB\n", scrollRss);
    std::printf("transcript_scroll_entries %zu entries\n", scrollEntries);
    std::printf("transcript_scroll_reached_top %d bool\n", flick->property("contentY").toDouble() <= 0 && !model->hasEarlier() ? 1 : 0);
    std::printf("transcript_close_scrolled_ms %.1f ms\n", closeMs);
    std::printf("transcript_open_after_scroll_ms %.1f ms\n", afterScrollMs);
    std::fflush(stdout);

    // The images chat in a process of its own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* args[] = {argv[0], const_cast<char*>("images"), nullptr};
        ::execv("/proc/self/exe", args);
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
