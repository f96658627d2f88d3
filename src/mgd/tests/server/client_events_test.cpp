// Events as mg_client hands them on: read into their typed form; one whose data does not fit its
// kind, or whose kind the client does not know, is dropped without harm to the connection.
#include "harness.hpp"

#include "mg_proto/domain/folder.hpp"

namespace mgd::testing {
namespace {

using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using mg_proto::messages::RequestKind;
namespace ev = mg_proto::messages::events;

// The dispatcher ignores which request it gets and emits the whole table while serving it, so a
// single hostInfo call drives all five cases.
TEST(ClientEvents, OnlyEventsThatReadAsTheirKindArrive) {
    auto hooks = test_hooks();
    hooks.dispatch = [](server::AppPtr app, server::ConnectionPtr, Request) -> boost::asio::awaitable<Value> {
        auto parse = [](std::string_view text) { return mg_proto::json::parse(text); };
        const core::events::Event sent[] = {
            {"folderRemoved", parse(R"({"folderId":"f1"})")},
            {"folderRemoved", parse(R"({"id":"f1"})")},         // missing its key
            {"terminalRemoved", parse(R"({"terminalId":-1})")}, // out of range
            {"noSuchEvent", parse("{}")},
            {"folderChanged", parse(R"({"id":"f2","name":"Work","parentId":null,"projectId":"p","createdAt":7})")},
        };
        // Every event is emitted before the reply is returned. The reply therefore marks the end
        // of the batch, and the client can check what arrived without waiting for more.
        for (const auto& e : sent) app->emit(e);
        co_return Value("done");
    };
    Daemon d(core::RunArgs{}, hooks);
    auto c = d.connect(KeyPair::generate(), d.local_token());
    // Subscribed before the request goes out, because the events are emitted while that request is
    // being served.
    auto events = c->events(d.executor());
    EXPECT_EQ(run(d.executor(), c->request_value(Request::make<RequestKind::HostInfo>())).as_string(), "done");

    std::vector<std::string> names;
    // try_receive does not wait, so the loop ends at the first result that is not an item. The
    // exact list also pins the order: the valid removal of f1 first, then the change of f2, with
    // nothing from the three entries between them.
    for (auto r = events.try_receive(); r.is_item(); r = events.try_receive()) names.push_back(r.item->name());
    EXPECT_EQ(names, (std::vector<std::string>{"folderRemoved", "folderChanged"}));
    EXPECT_FALSE(c->is_closed());
}

TEST(ClientEvents, TheTypedFormAndTheWireFormAgree) {
    // Compared as text at the end of the test, so the key order and the absence of spaces here
    // have to match what to_text writes.
    const std::string folder = R"({"id":"f2","name":"Work","parentId":null,"projectId":"p","createdAt":7})";
    auto hooks = test_hooks();
    hooks.dispatch = [folder](server::AppPtr app, server::ConnectionPtr, Request) -> boost::asio::awaitable<Value> {
        app->emit(core::events::Event{"folderChanged", mg_proto::json::parse(folder)});
        co_return Value("done");
    };
    Daemon d(core::RunArgs{}, hooks);
    auto c = d.connect(KeyPair::generate(), d.local_token());
    auto events = c->events(d.executor());
    run(d.executor(), c->request_value(Request::make<RequestKind::HostInfo>()));

    auto r = events.try_receive();
    ASSERT_TRUE(r.is_item());
    const auto* changed = r.item->get<ev::FolderChanged>();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->folder.name, "Work");
    EXPECT_EQ(changed->folder.projectId, "p");
    // Asking for a type the event does not hold gives null, so get doubles as the type check.
    EXPECT_EQ(r.item->get<ev::FolderRemoved>(), nullptr);
    EXPECT_EQ(r.item->name(), "folderChanged");
    EXPECT_EQ(mg_proto::json::to_text(r.item->data()), folder);
}

} // namespace
} // namespace mgd::testing
