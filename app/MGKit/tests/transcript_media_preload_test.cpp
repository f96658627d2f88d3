// Media rows made ready before they are revealed: which rows the pacer waits for, that each one
// is prepared once, that a failure releases its row, and the video posters kept process-wide.
#include <map>


#include <gtest/gtest.h>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/TranscriptMediaGate.hpp"
#include "MGKit/Transcript/TranscriptMediaPreload.hpp"
#include "MGKit/Transcript/TranscriptPacer.hpp"
#include "MGKit/Transcript/VideoPosters.hpp"
#include "client_support.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using mgkit::testing::spinUntil;

ChatEntry mediaRow(std::string id, std::string attachment, std::string mime) {
    return MediaEntry{std::move(id), std::move(attachment), std::move(mime), {}};
}

// Media whose preparing the test finishes by hand: by succeeding or failing it.
struct HandSource {
    std::set<std::string> ready;
    std::map<std::string, OneShot<bool>> running;
    std::map<std::string, int> prepared;

    TranscriptMediaPreload::Source source() {
        TranscriptMediaPreload::Source s;
        s.isReady = [this](const MediaEntry& m) { return ready.contains(m.attachmentId); };
        s.prepare = [this](MediaEntry m) {
            ++prepared[m.attachmentId];
            return wait(running[m.attachmentId]);
        };
        return s;
    }
    static QCoro::Task<void> wait(OneShot<bool> gate) {
        const bool done = co_await gate;
        if (!done) throw std::runtime_error("the host refused");
    }
};

TEST(TranscriptMediaPreload, HoldsBackOnlyMediaNotReadyAndPreparesEachOnce) {
    TranscriptPacer pacer;
    HandSource hand;
    hand.ready = {"cached-image", "cached-video"};
    TranscriptMediaPreload preload;
    const std::vector<ChatEntry> entries{
        entry::User{"user-1", {}},
        mediaRow("m1", "cached-image", "image/png"),
        mediaRow("m2", "cached-video", "video/mp4"),
        mediaRow("m3", "new-image", "image/jpeg"),
        mediaRow("m4", "new-video", "video/quicktime"),
        mediaRow("m5", "failing", "application/octet-stream"),
    };
    const auto source = hand.source();
    preload.preload(entries, source, &pacer);
    preload.preload(entries, source, &pacer); // the same list again starts nothing more
    EXPECT_EQ(pacer.loadingRows(), (std::set<std::string>{"m3", "m4", "m5"}));
    EXPECT_EQ(hand.prepared, (std::map<std::string, int>{{"new-image", 1}, {"new-video", 1}, {"failing", 1}}));
    EXPECT_FALSE(preload.hasStarted("m1"));
    EXPECT_TRUE(preload.hasStarted("m3"));

    hand.running["failing"].offer(false);
    ASSERT_TRUE(spinUntil([&] { return !pacer.loadingRows().contains("m5"); }));
    hand.running["new-image"].offer(true);
    ASSERT_TRUE(spinUntil([&] { return pacer.loadingRows() == std::set<std::string>{"m4"}; }));

    // A failed one is not tried again by the same view.
    preload.preload(entries, source, &pacer);
    EXPECT_EQ(hand.prepared["failing"], 1);
    hand.running["new-video"].offer(true);
    ASSERT_TRUE(spinUntil([&] { return pacer.loadingRows().empty(); }));
}

TEST(TranscriptMediaPreload, APacerGoneBeforeTheEndIsLeftAlone) {
    HandSource hand;
    TranscriptMediaPreload preload;
    const std::vector<ChatEntry> entries{mediaRow("m1", "slow", "image/png")};
    {
        TranscriptPacer pacer;
        preload.preload(entries, hand.source(), &pacer);
        EXPECT_EQ(pacer.loadingRows().size(), 1u);
    }
    hand.running["slow"].offer(true);
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
}

// Rows of 100 points from the top of the entries at 0, a viewport of 300: what each row's media
// may fetch with the visible part at a few places.
TEST(TranscriptMediaGate, RowsNearTheScreenFetchFilesFurtherOnesHeadersAndFarOnesNothing) {
    std::vector<std::string> ids;
    std::unordered_map<std::string, double> heights;
    for (int i = 0; i < 40; ++i) {
        ids.push_back("r" + std::to_string(i));
        heights[ids.back()] = 100;
    }
    heights.erase("r20"); // not measured yet: it adds nothing and fetches nothing
    using R = MediaReach;
    struct Case {
        double top;
        std::vector<std::pair<const char*, R>> reach;
    };
    const Case cases[] = {
        // Visible 1000–1300: files from 700 to 1900, headers from 100 to 2500; a row touching an
        // edge lies outside.
        {1000, {{"r0", R::none}, {"r1", R::header}, {"r6", R::header}, {"r7", R::bytes}, {"r10", R::bytes},
                {"r18", R::bytes}, {"r19", R::header}, {"r20", R::none}, {"r21", R::header}, {"r25", R::header},
                {"r26", R::none}, {"r39", R::none}}},
        // At the end (visible 3600–3900): the last rows fetch, the top ones nothing.
        {3600, {{"r39", R::bytes}, {"r34", R::bytes}, {"r33", R::header}, {"r28", R::header}, {"r27", R::none},
                {"r0", R::none}}},
    };
    for (const auto& c : cases) {
        TranscriptMediaGate gate;
        gate.setRows(ids, heights);
        EXPECT_EQ(gate.rowsHeight(), 3900);
        EXPECT_FALSE(gate.place(0, c.top, 300)) << "new rows are all judged";
        for (const auto& [id, reach] : c.reach) EXPECT_EQ(gate.reach(id), reach) << c.top << " " << id;
        EXPECT_EQ(gate.place(0, c.top, 300), std::vector<std::size_t>{}) << "the same places change nothing";
        EXPECT_FALSE(gate.isDue(c.top + 70, 300));
        EXPECT_TRUE(gate.isDue(c.top + 80, 300)) << "a quarter viewport of scrolling";
        EXPECT_TRUE(gate.isDue(c.top, 400)) << "another viewport height";
    }
    TranscriptMediaGate unknown;
    unknown.setRows(ids, heights);
    unknown.place(0, 0, 0);
    EXPECT_EQ(unknown.reach("r0"), R::none) << "no viewport yet: nothing fetches";
    EXPECT_EQ(unknown.reach("elsewhere"), R::none);
    EXPECT_TRUE(unknown.judged("r0"));
    EXPECT_FALSE(unknown.judged("elsewhere"));
}

// The gate judges only the rows near the old and the new visible part; after every move of a
// scroll back through a chat (heights coming in and changing, rows measured to nothing, the
// viewport resized) each row's reach is the one a walk over every row from the top gives, and
// the places it names are exactly the rows whose reach changed.
TEST(TranscriptMediaGate, JudgingNearRowsGivesTheReachesOfAWalkOverEveryRow) {
    using Heights = TranscriptMediaGate::Heights;
    const int n = 300;
    std::vector<std::string> ids;
    Heights heights;
    for (int i = 0; i < n; ++i) {
        ids.push_back("r" + std::to_string(i));
        // Heights of a chat: short prompts, taller replies, a few screen-tall ones; some unmeasured.
        if (i % 17 != 5) heights[ids.back()] = i % 3 == 0 ? 40 : i % 29 == 0 ? 900 : 120.5 + i % 7;
    }
    auto walk = [&](double entriesTop, double top, double v) {
        std::vector<MediaReach> out;
        double y = entriesTop;
        for (const auto& id : ids) {
            const auto h = heights.find(id);
            const double height = h != heights.end() ? h->second : 0;
            auto reach = MediaReach::none;
            auto overlaps = [&](double from, double to) {
                return y < to && (y + height > from || (height == 0 && y >= from));
            };
            if (v > 0 && h != heights.end()) {
                if (overlaps(top - TranscriptMediaGate::bytesAbove * v, top + (1 + TranscriptMediaGate::bytesBelow) * v))
                    reach = MediaReach::bytes;
                else if (overlaps(top - TranscriptMediaGate::headerAbove * v,
                                  top + (1 + TranscriptMediaGate::headerBelow) * v))
                    reach = MediaReach::header;
            }
            out.push_back(reach);
            y += height;
        }
        return out;
    };
    struct Move {
        const char* what;
        double top, viewport;
        std::vector<std::pair<int, double>> measured; // a height of -1: no longer measured
    };
    const Move moves[] = {
        {"open at the end", 30000, 800, {}},
        {"a third of a screen up", 29740, 800, {}},
        {"rows above come in", 29480, 800, {{150, 300}, {152, 64}, {5, 80}}},
        {"a row near the view grows", 29480, 800, {{240, 2000}}},
        {"a row near the view shrinks to nothing", 29220, 800, {{241, 0}}},
        {"a row forgets its height", 28960, 800, {{242, -1}}},
        {"a long jump up", 9000, 800, {}},
        {"rows above the view change", 8740, 800, {{10, 500}, {11, 17.25}, {12, 0}}},
        {"the viewport grows", 8740, 1300, {}},
        {"the viewport shrinks", 8000, 300, {}},
        {"to the top", 0, 300, {}},
        {"above the top", -500, 300, {}},
        {"back down far", 40000, 800, {{299, 33}}},
        {"no viewport", 1000, 0, {}},
        {"a viewport again", 1000, 800, {}},
    };
    const double entriesTop = 120;
    TranscriptMediaGate gate;
    gate.setRows(ids, heights);
    std::vector<MediaReach> before(ids.size(), MediaReach::none);
    bool first = true;
    for (const auto& m : moves) {
        for (auto [i, h] : m.measured) {
            if (h < 0) {
                heights.erase(ids[i]);
                gate.measured(ids[i], nullptr);
            } else {
                heights[ids[i]] = h;
                gate.measured(ids[i], &heights[ids[i]]);
            }
        }
        double total = 0;
        for (const auto& [id, h] : heights) total += h;
        EXPECT_EQ(gate.rowsHeight(), total) << m.what;
        const auto moved = gate.place(entriesTop, m.top, m.viewport);
        const auto expected = walk(entriesTop, m.top, m.viewport);
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(gate.reach(ids[i]), expected[i]) << m.what << " " << ids[i];
            if (expected[i] != before[i]) changed.push_back(i);
        }
        if (first) {
            EXPECT_FALSE(moved) << "the first placing judges every row";
        } else {
            EXPECT_EQ(moved, changed) << m.what;
        }
        first = false;
        before = expected;
    }
    // New rows are judged anew: a page above, a height measured after it (on the row's own
    // place), a page above again, then rows gone from the middle.
    auto judgedAnew = [&](const char* what, double top) {
        EXPECT_FALSE(gate.place(entriesTop, top, 800)) << what;
        double total = 0;
        for (const auto& id : ids)
            if (auto h = heights.find(id); h != heights.end()) total += h->second;
        EXPECT_EQ(gate.rowsHeight(), total) << what;
        const auto expected = walk(entriesTop, top, 800);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(gate.reach(ids[i]), expected[i]) << what << " " << ids[i];
            EXPECT_EQ(gate.reachAt(i), expected[i]) << what << " " << ids[i];
        }
    };
    ids.insert(ids.begin(), {"e0", "e1"});
    heights["e0"] = 50;
    gate.setRows(ids, heights);
    judgedAnew("a page above", 1000);
    heights[ids[20]] = 2000;
    gate.measured(ids[20], &heights[ids[20]]);
    const auto moved = gate.place(entriesTop, 1000, 800);
    ASSERT_TRUE(moved);
    const auto expected = walk(entriesTop, 1000, 800);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(gate.reachAt(i), expected[i]) << "measured after the page " << ids[i];
    ids.insert(ids.begin(), {"f0", "f1", "f2"});
    heights["f1"] = 30;
    gate.setRows(ids, heights);
    judgedAnew("another page above", 600);
    ids.erase(ids.begin() + 40, ids.begin() + 60);
    gate.setRows(ids, heights);
    judgedAnew("rows gone from the middle", 600);
    // Rows put in before the others keep the others' judgement: the next placing names exactly
    // the places whose reach changed, the new rows' among them.
    std::vector<MediaReach> was;
    for (std::size_t i = 0; i < ids.size(); ++i) was.push_back(gate.reachAt(i));
    struct Put {
        std::vector<std::string> page;
        double top;
    };
    for (const auto& put : {Put{{"g0", "g1", "g2", "g3"}, 850}, Put{{"h0"}, 0}, Put{{"k0", "k1"}, 5000}}) {
        ids.insert(ids.begin(), put.page.begin(), put.page.end());
        for (const auto& id : put.page)
            if (id != "g1" && id != "g3") heights[id] = 125;
        EXPECT_TRUE(gate.putBefore(ids, heights)) << put.page[0];
        was.insert(was.begin(), put.page.size(), MediaReach::none);
        const auto moved = gate.place(entriesTop, put.top, 800);
        ASSERT_TRUE(moved) << put.page[0];
        const auto expected = walk(entriesTop, put.top, 800);
        std::vector<std::size_t> changed;
        double total = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(gate.reachAt(i), expected[i]) << put.page[0] << " " << ids[i];
            EXPECT_EQ(gate.reach(ids[i]), expected[i]) << put.page[0] << " " << ids[i];
            if (expected[i] != was[i]) changed.push_back(i);
            if (auto h = heights.find(ids[i]); h != heights.end()) total += h->second;
        }
        EXPECT_EQ(*moved, changed) << put.page[0];
        EXPECT_EQ(gate.rowsHeight(), total) << put.page[0];
        was = expected;
    }
    ids.erase(ids.begin() + 50, ids.begin() + 52);
    EXPECT_FALSE(gate.putBefore(ids, heights)) << "rows gone are not rows put in before";
    judgedAnew("rows gone, then set", 600);
}

// The preload starts only what its caller finds near; a later call with the row near starts it.
TEST(TranscriptMediaPreload, OnlyNearMediaIsPrepared) {
    HandSource hand;
    TranscriptMediaPreload preload;
    const std::vector<ChatEntry> entries{mediaRow("m1", "far", "image/png"), mediaRow("m2", "near", "image/png")};
    std::set<std::string> near{"m2"};
    auto isNear = [&](const ChatEntry& e) { return near.contains(e.rowId()); };
    preload.preload(entries, hand.source(), nullptr, isNear);
    EXPECT_EQ(hand.prepared, (std::map<std::string, int>{{"near", 1}}));
    near.insert("m1");
    preload.preload(entries, hand.source(), nullptr, isNear);
    EXPECT_EQ(hand.prepared, (std::map<std::string, int>{{"far", 1}, {"near", 1}}));
    hand.running["far"].offer(true);
    hand.running["near"].offer(true);
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
}

// Its own coroutine holds the arguments; the test reads the outcome through the pointers.
QCoro::Task<void> loadPoster(std::string attachmentId, std::optional<VideoPoster>* poster, bool* failed) {
    try {
        // Named, not temporaries of the awaited call: GCC 12 mishandles those across the suspension.
        QPointer<HostModel> none;
        auto loading = VideoPosters::load(std::move(attachmentId), none);
        *poster = co_await std::move(loading);
    } catch (const std::exception&) {
        *failed = true;
    }
}

TEST(VideoPosters, AKeptPosterServesWithoutTheHostAndVideosGoTheirWay) {
    VideoPosters::clear();
    const auto source = TranscriptMediaPreload::Source(TranscriptMediaPreload::of(nullptr));
    const MediaEntry video{"m", "4b8d2f1e-0c55-4b6f-9a39-6f1f0f2f7a10", "video/mp4", {}};
    const MediaEntry image{"i", "4b8d2f1e-0c55-4b6f-9a39-6f1f0f2f7a10", "image/png", {}};
    EXPECT_FALSE(source.isReady(video));
    EXPECT_FALSE(source.isReady(image)); // no host holds its record: it is prepared

    // Without a host, making a poster fails and keeps nothing.
    bool failed = false;
    std::optional<VideoPoster> first;
    loadPoster(video.attachmentId, &first, &failed);
    ASSERT_TRUE(spinUntil([&] { return failed; }));
    EXPECT_FALSE(VideoPosters::holds(video.attachmentId));

    // A video whose frame could not be read is kept with its file and no poster, and served again
    // without asking the (absent) host.
    VideoPosters::keep(video.attachmentId, VideoPoster{"/media/clip.mp4", std::nullopt});
    EXPECT_TRUE(source.isReady(video));
    EXPECT_FALSE(source.isReady(image));
    std::optional<VideoPoster> again;
    bool failedAgain = false;
    loadPoster(video.attachmentId, &again, &failedAgain);
    ASSERT_TRUE(spinUntil([&] { return again.has_value() || failedAgain; }));
    ASSERT_FALSE(failedAgain);
    EXPECT_EQ(again->file, "/media/clip.mp4");
    EXPECT_FALSE(again->poster);
    VideoPosters::clear();
}

} } // namespace
} // namespace mgkit
