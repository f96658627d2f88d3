#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MGKit/Model/PendingHostsModel.hpp"
#include "mg_crypto/keys.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

struct PendingHosts : ::testing::Test {
    std::vector<std::unique_ptr<HostModel>> owned;

    // A host that never dials; restored with info when `seen`, else left as it started.
    HostModel* host(const std::string& id, ConnectionState state, bool seen = true) {
        HostRecord r{id, id + " box", std::nullopt, {}, std::nullopt, std::nullopt, false};
        owned.push_back(std::make_unique<HostModel>(r, mg_crypto::KeyPair::generate(), "t"));
        if (seen) owned.back()->restore(HostSnapshot{}, std::move(state));
        return owned.back().get();
    }
    static QStringList notices(const PendingHostsModel& m) {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), PendingHostsModel::NoticeRole).toString();
        return out;
    }
};

TEST_F(PendingHosts, ListsTheHostsNotConnectedInTheGivenOrder) {
    auto* a = host("a", ConnectionState::connecting());
    auto* b = host("b", ConnectionState::connected());
    auto* c = host("c", ConnectionState::disconnected("Gone."), false);
    PendingHostsModel m;
    m.setHostModels({c, b, a});
    // One never connected since the start: "Connecting"; one seen before: "Reconnecting".
    EXPECT_EQ(notices(m), QStringList({"Connecting to c box\u2026", "Reconnecting to a box\u2026"}));
    EXPECT_EQ(m.summary(), "Connecting to c box\u2026\nReconnecting to a box\u2026");

    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    // b drops: it joins between c and a, in place.
    b->restore(HostSnapshot{}, ConnectionState::disconnected("Lost."));
    EXPECT_EQ(notices(m), QStringList({"Connecting to c box\u2026", "Reconnecting to b box\u2026", "Reconnecting to a box\u2026"}));
    EXPECT_EQ(inserted.size(), 1);
    // Everyone back: the banner empties, row by row.
    for (auto* h : {a, b}) h->restore(HostSnapshot{}, ConnectionState::connected());
    owned.back()->restore(HostSnapshot{}, ConnectionState::connected());
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(removed.size(), 3);
    EXPECT_EQ(resets.size(), 0);
}

} } // namespace
} // namespace mgkit
