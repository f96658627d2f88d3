// A 256 MiB upload through upload frames on loopback: the real daemon (store record, file
// appends on its blocking pool, acks) beside the bare host, which opens each sealed frame and
// acknowledges it without writing. Both run the same client with a few frames in flight.
#include <cstdio>
#include <string>
#include <vector>

#include "bare_host.hpp"
#include "host_bench.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/messages/request.hpp"
#include "mg_proto/upload.hpp"

namespace {

using namespace host_bench;
namespace req = mg_proto::messages::requests;
using K = mg_proto::messages::RequestKind;
using mg_proto::messages::Request;

constexpr std::uint64_t total = 256ull << 20;
constexpr std::size_t frame_size = 1 << 20;
constexpr std::size_t window = 8;

std::vector<std::uint8_t> frame(const std::string& id, std::uint64_t offset, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(mg_proto::FrameKind::Upload)};
    mg_proto::upload::encode(mg_proto::UploadOp::Data, id, offset, data, out);
    return out;
}

// MiB/s of one upload of `total` bytes to `id`.
double upload(boost::asio::thread_pool& pool, const ConnectionPtr& conn, const std::string& id) {
    std::vector<std::uint8_t> data(frame_size, 0x5a);
    auto acks = conn->upload_frames(pool.get_executor());
    auto start = Clock::now();
    std::uint64_t sent = 0, acked = 0;
    while (sent < total && sent < window * frame_size) {
        conn->send_frame(frame(id, sent, data));
        sent += frame_size;
    }
    while (acked < total) {
        auto r = wait(boost::asio::co_spawn(pool, acks.receive(), boost::asio::use_future));
        if (!r.item || r.item->op != mg_proto::UploadOp::Ack)
            throw std::runtime_error("upload refused: " +
                                     (r.item ? std::string(r.item->payload.begin(), r.item->payload.end()) : "ended"));
        acked = r.item->offset;
        if (sent < total) {
            conn->send_frame(frame(id, sent, data));
            sent += frame_size;
        }
    }
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(total) / (1 << 20) / secs;
}

} // namespace

int main() {
    boost::asio::thread_pool pool(4);
    Daemon daemon("upload");
    BareHost bare(4, mg_proto::json::Value());

    auto on_mgd = connect(pool, daemon.url(), 1, daemon.token()).front();
    auto created = wait(boost::asio::co_spawn(
        pool,
        on_mgd->request<mg_proto::domain::Attachment>(Request::make<K::AttachmentCreate>(
            req::AttachmentCreate{std::nullopt, "bench.bin", "application/octet-stream", total, std::nullopt})),
        boost::asio::use_future));
    double mgd_rate = upload(pool, on_mgd, created.id);

    auto on_bare = connect(pool, bare.url(), 1, std::nullopt).front();
    double bare_rate = upload(pool, on_bare, "bare");

    std::printf("upload_mgd %.1f MiB/s\n", mgd_rate);
    std::printf("upload_bare %.1f MiB/s\n", bare_rate);
    std::printf("upload_ratio %.3f\n", mgd_rate / bare_rate);
    return 0;
}
