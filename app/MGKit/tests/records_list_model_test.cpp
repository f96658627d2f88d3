// The generic record list model: roles from the declaration, rows changed in place.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/RecordListModel.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Sets the id, project, branch and path and leaves the rest at its defaults. The tests rely on
// those: the status reads "done", and the tags and folder are empty.
Workspace workspace(const std::string& id, const std::string& branch) {
    Workspace w;
    w.id = id;
    w.projectId = "p";
    w.branch = branch;
    w.worktreePath = "/r/" + branch;
    return w;
}

class WorkspaceList : public ::testing::Test {
protected:
    // The first function gives the key by which a row is found again; the list after it adds roles
    // computed from the record to those of its fields.
    RecordList<Workspace> model{[](const Workspace& w) { return qs(w.id); },
                                {{"title", [](const Workspace& w) { return QVariant(title(w)); }}}};
    // Watches the model's signals and structure during every test. In Warning mode a broken rule
    // is logged and does not fail the test, so read the output after changing the model.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(WorkspaceList, RolesAreTheFieldNamesAndTheComputedMembers) {
    const auto roles = model.roleNames().values();
    for (const char* role : {"id", "projectId", "branch", "status", "keepInReview", "tags", "orchestratorRole", "title"})
        EXPECT_TRUE(roles.contains(QByteArray(role))) << role;
    model.setRecords({workspace("a", "one")});
    const auto row = model.get(0);
    EXPECT_EQ(row.value("branch").toString(), "one");
    // An enum reaches the view as its text, here the default status.
    EXPECT_EQ(row.value("status").toString(), "done");
    EXPECT_EQ(row.value("title").toString(), "one");
    // An empty list is still a valid, empty list, whereas the absent optional on the next line
    // gives an invalid QVariant.
    EXPECT_TRUE(row.value("tags").toList().isEmpty());
    EXPECT_FALSE(row.value("folderId").isValid()); // none
}

TEST_F(WorkspaceList, EventsChangeRowsInPlace) {
    model.setRecords({workspace("a", "one"), workspace("b", "two")});
    // The spies are attached after the first fill, so they count what the later edits emit and
    // nothing of the fill.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    auto b = workspace("b", "two");
    b.status = WorkspaceStatus::Review;
    b.tags = {"ui"};
    model.put(b);
    ASSERT_EQ(changed.count(), 1);
    // The arguments of dataChanged are the first index, the last index and the changed roles, so
    // [0] is the row and [2] below the roles.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    const auto roles = changed[0][2].value<QList<int>>();
    EXPECT_EQ(roles.size(), 2); // status and tags, nothing else
    EXPECT_EQ(model.value(1, "status").toString(), "review");

    model.put(b); // the same record again changes nothing
    EXPECT_EQ(changed.count(), 1);

    // An id the model does not hold yet is added at the end, at index 2 after "a" and "b".
    model.put(workspace("c", "three"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.indexOf("c"), 2);

    EXPECT_TRUE(model.remove("a"));
    // Removing an id that is already gone returns false and emits nothing, so the count below
    // stays at 1.
    EXPECT_FALSE(model.remove("a"));
    EXPECT_EQ(removed.count(), 1);
    // With "a" gone from the front, "b" and "c" each move up one, and the lookup by id has to
    // follow.
    EXPECT_EQ(model.indexOf("b"), 0);
    EXPECT_EQ(model.indexOf("c"), 1);
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(reset.count(), 0);
}

// Each case: the list before, the list synced in, and in how many steps rows are removed,
// inserted, moved and changed on the way (a run of neighbours goes or comes in one); never a
// reset, and every row found again by its id.
TEST_F(WorkspaceList, ASyncedListMovesInsertsAndRemovesRowsInPlace) {
    using Ids = std::vector<const char*>;
    // The four numbers count signals, not rows: emptying a list of two neighbours is one removal.
    struct Case {
        const char* name;
        Ids before, after;
        int removed, inserted, moved, changed;
    };
    // Take "all at once", from a b c d to d x B: a and c go as two separate runs, x comes in as
    // one, d and b swap with a single move, and b's new branch is one change. In "reordered",
    // moving c to the front is enough, so one move is expected and not two.
    const Case cases[] = {
        {"the same list", {"a", "b", "c"}, {"a", "b", "c"}, 0, 0, 0, 0},
        {"one gone", {"a", "b", "c"}, {"a", "c"}, 1, 0, 0, 0},
        {"one new in the middle", {"a", "c"}, {"a", "b", "c"}, 0, 1, 0, 0},
        {"reordered", {"a", "b", "c"}, {"c", "a", "b"}, 0, 0, 1, 0},
        {"one renamed", {"a", "b"}, {"a", "B"}, 0, 0, 0, 1},
        {"all at once", {"a", "b", "c", "d"}, {"d", "x", "B"}, 2, 1, 1, 1},
        {"emptied", {"a", "b"}, {}, 1, 0, 0, 0},
        {"filled", {}, {"a", "b", "c"}, 0, 1, 0, 0},
        {"runs gone around a kept one", {"a", "b", "c", "d", "e"}, {"c"}, 2, 0, 0, 0},
        {"runs new around kept ones", {"b", "d"}, {"a", "x", "b", "c", "d", "e", "f"}, 0, 3, 0, 0},
        {"new ones before a moved one", {"a", "b", "c"}, {"x", "y", "c", "a", "b"}, 0, 1, 1, 0},
        {"one gone at the front, one new at the end", {"a", "b", "c"}, {"b", "c", "d"}, 1, 1, 0, 0},
    };
    // "B" is the row "b" with another branch.
    auto records = [](const Ids& ids) {
        std::vector<Workspace> out;
        for (const char* id : ids) {
            const std::string name(id);
            out.push_back(name == "B" ? workspace("b", "renamed") : workspace(name, name));
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setRecords(records(c.before));
        // Made anew for each case, after setRecords, so the counts start at zero and cover sync()
        // alone.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.sync(records(c.after));
        std::vector<std::string> ids, want;
        for (int i = 0; i < model.count(); ++i) ids.push_back(model.value(i, "id").toString().toStdString());
        for (const auto& w : records(c.after)) want.push_back(w.id);
        EXPECT_EQ(ids, want);
        // Looks each row up by its id as well, which fails if the rows are right but the index by
        // id was not updated after a move.
        for (const auto& w : records(c.after))
            EXPECT_EQ(model.value(model.indexOf(qs(w.id)), "branch").toString().toStdString(), *w.branch);
        for (const char* id : c.before) {
            // An id that is no longer wanted must not be found, not even at an old position.
            if (std::find(want.begin(), want.end(), std::string(id) == "B" ? "b" : id) == want.end()) {
                EXPECT_EQ(model.indexOf(id), -1) << id;
            }
        }
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(removed.count(), c.removed);
        EXPECT_EQ(inserted.count(), c.inserted);
        EXPECT_EQ(moved.count(), c.moved);
        EXPECT_EQ(changed.count(), c.changed);
    }
}

// Rows made when first read, as a list of thousands whose view shows a screenful is: each row's
// title names its id and stamp.
class MadeOnRead : public RecordListModel {
public:
    MadeOnRead() : RecordListModel({QStringLiteral("title")}) {}
    // Counts how often a row's values are really made, which the test compares with how often they
    // are read.
    int made = 0;
    void show(const std::vector<std::pair<const char*, std::uint64_t>>& rows) {
        std::vector<Row> out;
        for (auto [id, stamp] : rows) {
            const auto title = QStringLiteral("%1 %2").arg(id).arg(stamp);
            // The row is given without values, only with a stamp and a function that makes them.
            // The title is captured by value, since it is gone after this loop; this is captured
            // as a pointer, so the rows must not outlive the model.
            out.push_back({id, {}, stamp, std::make_shared<const std::function<QVariantList()>>([this, title] {
                               ++made;
                               return QVariantList{title};
                           })});
        }
        syncRows(std::move(out));
    }
};

// Follows the counter made from 0 to 5. A row with an unchanged stamp keeps what it made, and an
// unread row is never made just because its stamp changed.
TEST(RowsMadeOnRead, AreMadeOnceWhenFirstReadAndChangeUntoldUntilThen) {
    MadeOnRead model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.show({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.indexOf("c"), 2);
    EXPECT_EQ(model.made, 0);
    EXPECT_EQ(model.value(1, "title").toString(), "b 2");
    // The second read of the same row takes the values already made, so the counter stays at 1.
    EXPECT_EQ(model.get(1).value("title").toString(), "b 2");
    EXPECT_EQ(model.made, 1);
    // The same stamps again: nothing is made or told.
    model.show({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_EQ(model.made, 1);
    EXPECT_EQ(changed.count(), 0);
    // New stamps: the row read is made again at once and tells its change; the others wait.
    model.show({{"a", 4}, {"b", 5}, {"c", 3}});
    EXPECT_EQ(model.made, 2);
    // Row "a" has a new stamp too, but nobody has read it, so there is no shown value to correct
    // and no signal for it.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    // Title is the model's one role, and the roles start just after Qt::UserRole.
    EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 1).toString(), "a 4");
    EXPECT_EQ(model.made, 3);
    // Rows moved or new keep what they made, or wait to be read.
    model.show({{"x", 6}, {"c", 3}, {"b", 5}});
    // From a b c to x c b: "a" goes, "x" comes, and one move puts "c" before "b".
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(model.made, 3);
    EXPECT_EQ(model.value(2, "title").toString(), "b 5");
    EXPECT_EQ(model.made, 3);
    EXPECT_EQ(model.value(1, "title").toString(), "c 3");
    EXPECT_EQ(model.value(0, "title").toString(), "x 6");
    // "c" and "x" were read for the first time just above, which takes the counter from 3 to 5; a
    // first read is no change, so dataChanged stays at 1.
    EXPECT_EQ(model.made, 5);
    EXPECT_EQ(changed.count(), 1);
}

TEST(RecordVariant, JsonValuesAsQmlTakesThem) {
    namespace json = mg_proto::json;
    auto v = toVariant(json::parse(R"({"a":[1,-2,1.5,"x",true,null],"big":18446744073709551615})"));
    const auto map = v.toMap();
    const auto list = map.value("a").toList();
    // The null counts as an element, so the places of the others are kept.
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_EQ(list[1].toLongLong(), -2);
    EXPECT_EQ(list[2].toDouble(), 1.5);
    EXPECT_EQ(list[3].toString(), "x");
    EXPECT_TRUE(list[4].toBool());
    EXPECT_FALSE(list[5].isValid());
    // This is 2^64 - 1, too large for a signed 64-bit integer, so it is compared as a double; the
    // literal is rounded in the same way.
    EXPECT_EQ(map.value("big").toDouble(), 18446744073709551615.0);
}

} } // namespace
} // namespace mgkit
