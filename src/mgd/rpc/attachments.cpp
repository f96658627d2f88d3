#include "mgd/rpc/attachments.hpp"

#include "mg_proto/domain/attachment.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/upload_files.hpp"
#include "mgd/os/offload.hpp"

namespace mgd::rpc::attachments {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace files = mgd::attachments;
using mg_proto::json::Value;
using K = RequestKind;

asio::awaitable<Value> attachment_create(Call& call) {
    const auto& p = call.params<K::AttachmentCreate>();
    co_return ok(files::create_upload(*call.app, p.sessionId, p.name, p.mimeType, p.size, p.videoSize));
}

asio::awaitable<Value> attachment_received(Call& call) {
    co_return Value(files::received(*call.app, call.params<K::AttachmentReceived>().attachmentId));
}

asio::awaitable<Value> attachment_delete(Call& call) {
    files::remove(*call.app, call.params<K::AttachmentDelete>().attachmentId);
    co_return none();
}

asio::awaitable<Value> attachment_get(Call& call) {
    co_return ok(call.app->store.require<dom::Attachment>(store::Table::Attachments,
                                                          call.params<K::AttachmentGet>().attachmentId));
}

asio::awaitable<Value> attachment_read(Call& call) {
    const auto& p = call.params<K::AttachmentRead>();
    auto app = call.app;
    auto read = [app, id = p.attachmentId, offset = p.offset, length = p.length] {
        return files::read_chunk(*app, id, offset, length);
    };
    co_return ok(co_await os::offload::run(std::move(read)));
}

asio::awaitable<std::uint64_t> write_upload(server::AppPtr app, std::string attachment_id, std::uint64_t offset,
                                            std::vector<std::uint8_t> data) {
    auto write = [app = std::move(app), id = std::move(attachment_id), offset, data = std::move(data)] {
        return files::write_upload(*app, id, offset, data);
    };
    co_return co_await os::offload::run(std::move(write));
}

} // namespace mgd::rpc::attachments
