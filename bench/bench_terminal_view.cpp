// The terminal view fed 10 MiB of output with colours and cursor moves, and 10 MiB of plain
// lines (a build log under `cat`), offscreen: how fast the emulator (in its own process) takes
// each in until the view shows the last of it, and how long painting a frame of the screen takes
// while it is fed. Then the app's resident memory after the emulator of a terminal with a full
// scrollback is killed and rebuilt 40 times, and 30 s after.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "MGKit/Terminal/TerminalLink.hpp"
#include "MGUI/Controls/TerminalView.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)

namespace {

QByteArray chunkOfOutput(int n) {
    QByteArray out;
    for (int line = 0; line < 40; ++line) {
        out += "\x1b[" + QByteArray::number(30 + (line + n) % 8) + "m";
        out += "line " + QByteArray::number(n * 40 + line) + " \x1b[1mbold\x1b[0m ";
        out += QByteArray(60, char('a' + line % 26));
        if (line % 10 == 0) out += "\x1b[5;10H\x1b[K\x1b[42mmoved\x1b[0m\x1b[40;1H";
        out += "\r\n";
    }
    return out;
}

QByteArray plainOutput(int n) {
    QByteArray out;
    for (int line = 0; line < 40; ++line) {
        out += "[" + QByteArray::number(n * 40 + line) + "/99999] Building CXX object src/part";
        out += QByteArray::number(line) + "/unity_" + QByteArray(40, char('a' + line % 26)) + ".cxx.o\r\n";
    }
    return out;
}

struct Figures {
    double mibPerSecond = 0;
    double frameP99 = 0;
};

template <class Output>
Figures feedTenMiB(mgui::TerminalView* view, Output output) {
    constexpr qsizetype total = 10 * 1024 * 1024;
    // At most this much on its way to the emulator, as a host's stream keeps it.
    constexpr std::uint64_t ahead = 1024 * 1024;
    auto* bridge = view->bridge();
    QImage frame(1200, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frameMs;
    auto paintFrame = [&] {
        const auto paintStart = std::chrono::steady_clock::now();
        QPainter p(&frame);
        view->paint(&p);
        p.end();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - paintStart).count());
    };
    // The emulator's updates come in; a frame is painted every 16 ms or so, as a 60 Hz screen
    // would see a fast stream.
    auto lastFrame = std::chrono::steady_clock::now();
    auto turn = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (std::chrono::steady_clock::now() - lastFrame >= std::chrono::milliseconds(16)) {
            lastFrame = std::chrono::steady_clock::now();
            paintFrame();
        }
    };
    qsizetype fed = 0;
    int n = 0;
    const auto start = std::chrono::steady_clock::now();
    while (fed < total) {
        const auto chunk = output(n++);
        bridge->feed(mgkit::TerminalFrame{mgkit::TerminalFrame::Op::Output, 1, chunk});
        fed += chunk.size();
        while (bridge->emulator().fedSinceReset() > bridge->screen().parsed() + ahead) turn();
    }
    // Until everything fed is shown.
    while (!bridge->settled()) turn();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(frameMs.begin(), frameMs.end());
    Figures f;
    f.frameP99 = frameMs.empty() ? 0 : frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
    f.mibPerSecond = double(fed) / (1024.0 * 1024.0) / seconds;
    return f;
}

double residentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Rebuilds {
    double before = 0;
    double after = 0;
    double later = 0;
    double heldAfter = 0; // what malloc holds that is not in use
    double afterFirst = 0;
    double afterTwoHundred = 0; // 160 more after `later`: whether what stays is bounded
    // The heap in use: RSS swings by tens of MiB with each replay's passing buffers and the trims.
    double inUseFirst = 0;
    double inUseTwoHundred = 0;
};

// The view's emulator, its scrollback full, crashed for real by the test marker and rebuilt from
// the held output, each time until the screen shows all of it again; then 160 times more.
Rebuilds rebuildTwoHundredTimes(mgui::TerminalView* view) {
    namespace faults = mgkit::terminal_link::test_faults;
    auto* bridge = view->bridge();
    auto spin = [&](auto done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    for (int n = 0; n < 200; ++n) bridge->feed(mgkit::TerminalFrame{mgkit::TerminalFrame::Op::Output, 1, plainOutput(n)});
    spin([&] { return bridge->settled(); });
    Rebuilds r;
    r.before = residentMiB();
    const auto firstCrash = bridge->emulator().crashes();
    const auto rebuild = [&](int from, int to) {
        for (int k = from; k <= to; ++k) {
            bridge->feed(mgkit::TerminalFrame{mgkit::TerminalFrame::Op::Output, 1,
                                              QByteArray(faults::crash.data(), qsizetype(faults::crash.size())) + "x\r\n"});
            if (!spin([&] { return bridge->emulator().crashes() == firstCrash + k && bridge->settled(); })) {
                std::fprintf(stderr, "rebuild %d did not end\n", k);
                return;
            }
        }
    };
    rebuild(1, 1);
    r.afterFirst = residentMiB();
    r.inUseFirst = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
    rebuild(2, 40);
    r.after = residentMiB();
    r.heldAfter = double(mallinfo2().fordblks) / (1024.0 * 1024.0);
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    spin([&] { return std::chrono::steady_clock::now() >= later; });
    r.later = residentMiB();
    rebuild(41, 200);
    r.afterTwoHundred = residentMiB();
    r.inUseTwoHundred = double(mallinfo2().uordblks) / (1024.0 * 1024.0);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The emulator crashes on the test marker, for the rebuilds.
    qputenv(mgkit::terminal_link::test_faults::faultsVariable, "1");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import MossyGecko.UI\nTerminalView { width: 1200; height: 800; terminalId: 1 }", QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* view = qobject_cast<mgui::TerminalView*>(root.get());
    if (!view || !view->bridge()) {
        std::fprintf(stderr, "the view did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // First, on a fresh app, so that nothing before them is in the figures.
    const auto rebuilds = rebuildTwoHundredTimes(view);
    const auto coloured = feedTenMiB(view, chunkOfOutput);
    const auto plain = feedTenMiB(view, plainOutput);
    std::printf("terminal_view_mib_per_s %.1f MiB/s\n", coloured.mibPerSecond);
    std::printf("terminal_view_frame_p99_ms %.2f ms\n", coloured.frameP99);
    std::printf("terminal_view_plain_mib_per_s %.1f MiB/s\n", plain.mibPerSecond);
    std::printf("terminal_view_plain_frame_p99_ms %.2f ms\n", plain.frameP99);
    std::printf("app_terminal_rss_before_rebuilds_mib %.1f MiB\n", rebuilds.before);
    std::printf("app_terminal_rss_after_1_rebuild_mib %.1f MiB\n", rebuilds.afterFirst);
    std::printf("app_terminal_rss_after_40_rebuilds_mib %.1f MiB\n", rebuilds.after);
    std::printf("app_terminal_rss_30s_after_40_rebuilds_mib %.1f MiB\n", rebuilds.later);
    std::printf("app_terminal_malloc_free_after_40_rebuilds_mib %.1f MiB\n", rebuilds.heldAfter);
    std::printf("app_terminal_rss_after_200_rebuilds_mib %.1f MiB\n", rebuilds.afterTwoHundred);
    std::printf("app_terminal_heap_in_use_after_1_rebuild_mib %.1f MiB\n", rebuilds.inUseFirst);
    std::printf("app_terminal_heap_in_use_after_200_rebuilds_mib %.1f MiB\n", rebuilds.inUseTwoHundred);
    return 0;
}
