// A key typed in the terminal view to its echo drawn, against the real mgd on loopback: a shell
// running `cat`, whose terminal echoes each key; the view's emulator runs in its own process. A
// key goes in as the window would send it, and the time runs until the view's screen shows it
// and a frame of it is painted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>
#include <qcoro/qcorotask.h>

#include "MGKit/Client/HostRecord.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGUI/Controls/TerminalView.hpp"
#include "mg_crypto/keys.hpp"
#include "mgd/tests/support/beside_program.hpp"

// Everything runs in one thread with its event loop turned by hand: the daemon is started as a
// child process, a host model connects to it, and a QML-loaded view is bound to a new terminal.
// After that, each step sends key events to the view and spins the loop until the screen model
// shows the expected state. Frames are painted into an image, with no window. The order is fixed:
// pairing, connection, terminal, view, prompt, then `cat`, before the first timed key.
Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)

namespace {

using Clock = std::chrono::steady_clock;

// The condition is tested before the deadline and before events run, so one that already holds
// returns true at once. Each pass handles pending events for about 1 ms at most and does not
// sleep, which keeps the polling delay in a sample small.
template <class F>
bool spinUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// sendEvent delivers synchronously and takes no ownership, so the event can live on the stack.
void key(QObject* view, int code, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view, &press);
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir box;
    const auto data = box.path() + "/data";
    QProcess mgd;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MG_DATA", data);
    env.insert("HOME", box.path());
    mgd.setProcessEnvironment(env);
    mgd.start(QString::fromStdString(MGD_BINARY), {"--listen", "127.0.0.1:0", "--relay-url", "off"});
    // Waits for the daemon to exit, as `box` deletes its data directory when main returns. The
    // result, 1, serves as an exit code or as `status`.
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        mgd.terminate();
        mgd.waitForFinished(10000);
        return 1;
    };
    if (!mgd.waitForStarted(10000) || !spinUntil([&] { return QFile::exists(data + "/local-pairing.json"); }))
        return fail("mgd did not start");
    QThread::msleep(200);
    QFile pairing(data + "/local-pairing.json");
    pairing.open(QIODevice::ReadOnly);
    const auto record = mgkit::HostRecord::fromLocalPairing(pairing.readAll().toStdString());
    if (!record) return fail("no pairing");
    int status = 0;
    {
        // Lives in an inner block so that the connection is gone before the daemon is told to
        // stop.
        mgkit::HostModel host(*record, mg_crypto::KeyPair::generate(), "bench");
        host.start();
        if (!spinUntil([&] { return host.isConnected(); })) return fail("no connection to mgd");
        auto created = host.createTerminal(std::nullopt, 100, 30);
        const auto terminal = QCoro::waitFor(created);

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import MossyGecko.UI\nTerminalView { width: 1000; height: 600 }", QUrl());
        std::unique_ptr<QObject> root(component.create());
        auto* view = qobject_cast<mgui::TerminalView*>(root.get());
        if (!view) return fail("the view did not load");
        view->setHost(&host);
        view->setTerminalId(int(terminal.id));
        auto* bridge = view->bridge();
        if (!bridge || !spinUntil([&] { return !view->screenText().trimmed().isEmpty(); })) return fail("no prompt");
        // `exec` replaces the shell, so later echoes come from the terminal itself and not from a
        // shell's line editor.
        for (QChar c : QStringLiteral("exec cat")) key(view, 0, QString(c));
        key(view, Qt::Key_Return, QStringLiteral("\r"));
        QImage frame(1000, 600, QImage::Format_ARGB32_Premultiplied);
        auto paint = [&] {
            QPainter p(&frame);
            view->paint(&p);
        };
        const auto& screen = bridge->screen();
        if (!spinUntil([&] { return screen.cursor().col == 0 && screen.rowText(screen.cursor().row - 1).endsWith("exec cat"); }))
            return fail("cat did not start");
        // Untimed, so one-off costs of a first paint stay out of the samples.
        paint();
        std::vector<double> ms;
        constexpr int keys = 400, line = 50;
        QString typed;
        for (int i = 0; i < keys; ++i) {
            const int col = i % line;
            // Read again for each key, since every finished line moves the cursor down or scrolls.
            const int row = screen.cursor().row;
            const QString text(QChar(char16_t(u'a' + i % 26)));
            const auto start = Clock::now();
            key(view, Qt::Key_A + i % 26, text);
            // Both must hold: for i = 75 the cursor reaches column 26 and column 25 shows "x" (75
            // % 26 = 23).
            if (!spinUntil([&] { return screen.cursor().col == col + 1 && screen.cell(row, col).text == text; })) {
                status = fail("no echo");
                break;
            }
            paint();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            typed += text;
            if (col == line - 1) {
                key(view, Qt::Key_Return, QStringLiteral("\r"));
                // The line's echo, then cat's copy of it: the next key's echo comes after both.
                const auto back = [&] {
                    // With Enter pressed on row r, the echo stays on r, the copy lands on r + 1
                    // and the cursor on r + 2, unless the screen scrolls. The bound keeps both row
                    // indexes from going negative.
                    const int at = screen.cursor().row;
                    return screen.cursor().col == 0 && at >= 2 && screen.rowText(at - 1) == typed && screen.rowText(at - 2) == typed;
                };
                const bool came = spinUntil(back);
                typed.clear();
                if (!came) {
                    status = fail("no line back");
                    break;
                }
            }
            QThread::msleep(2);
        }
        if (status == 0) {
            std::sort(ms.begin(), ms.end());
            std::printf("terminal_view_key_echo_p50_ms %.2f ms\n", ms[ms.size() / 2]);
            // With 400 samples this is index 396, and the median above is index 200.
            std::printf("terminal_view_key_echo_p99_ms %.2f ms\n", ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]);
        }
        // The view holds a pointer to `host`, so it goes first.
        root.reset();
    }
    mgd.terminate();
    mgd.waitForFinished(10000);
    return status;
}
