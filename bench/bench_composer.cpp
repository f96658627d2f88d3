// The composer's models on each keystroke: a 5,000-line draft with 20 staged uploads, the chip
// row and the suggestion list bound to it (the draft save waits on a clock that does not move);
// and the slash-command query over 500 commands.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Chat/SuggestionListModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace {

using namespace mgkit;
using Steady = std::chrono::steady_clock;

// Sorts its own copy, so the caller keeps its order of samples. The index is cut to a whole
// number: 500 samples read index 495, the fifth largest, and 200 read index 198, the second
// largest. There must be at least one sample, since size() - 1 wraps round on an empty vector.
double p99(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
}

// The attachment is set before the finished mark, so at no point is the upload finished without
// one.
std::shared_ptr<AttachmentUpload> finished(int i) {
    auto u = std::make_shared<AttachmentUpload>("/nowhere", QStringLiteral("file%1.png").arg(i), "image/png", 1000);
    u->setAttachment(Attachment{"a" + std::to_string(i), "f.png", "image/png", 1000, "/h", 1, std::nullopt});
    u->setFinished();
    return u;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ManualClock clock;
    HostModel host(HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                   mg_crypto::KeyPair::generate(), "bench");
    // Declared after the host and clock it refers to and before the two models bound to it, so
    // destruction in reverse order takes the bound models first.
    ComposerModel composer(UploadDestination{&host, "chat"}, clock);
    ComposerChipsModel chips;
    chips.bind(&composer, nullptr);
    SuggestionListModel suggestions;
    suggestions.bind(&composer, &host);
    std::vector<AvailableCommand> commands;
    for (int i = 0; i < 500; ++i) commands.push_back(AvailableCommand{"command" + std::to_string(i), "does things", std::nullopt});
    suggestions.setCommands(commands);

    QString text;
    for (int i = 0; i < 5000; ++i) text += QStringLiteral("line %1 of a long draft\n").arg(i);
    composer.setText(text);
    ComposerModel::Uploads uploads;
    for (int i = 0; i < 20; ++i) uploads.push_back(finished(i));
    composer.setAttachments(uploads);
    composer.setFocused(true);

    std::vector<double> keys;
    for (int i = 0; i < 500; ++i) {
        // The append stands before the clock starts, so growing the local string is not counted.
        // main never runs the event loop itself: only work done inside the two calls below is
        // timed.
        text += QLatin1Char('x');
        const auto start = Steady::now();
        composer.setText(text);
        composer.select(int(text.size()), int(text.size()));
        keys.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }

    // The slash query as typed: "/", "/c", "/co", … with the list refreshed each time.
    std::vector<double> queries;
    // Ten characters, so 20 rounds give 200 samples. The first sample also replaces the long
    // draft; each later "/" replaces the whole word.
    const QString word = QStringLiteral("/command49");
    for (int round = 0; round < 20; ++round)
        for (int n = 1; n <= word.size(); ++n) {
            const auto start = Steady::now();
            composer.setText(word.left(n));
            composer.clearSelection();
            queries.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        }
    std::printf("composer_key_p99_ms %.3f ms\n", p99(keys));
    std::printf("composer_slash_query_ms %.3f ms\n", p99(queries));
    return 0;
}
