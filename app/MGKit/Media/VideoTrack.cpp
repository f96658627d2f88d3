/*
 * Finds the first video track by walking the file's nested boxes, each a length, a four-letter
 * type and a body. readFirstVideoTrack() seeks from one top-level box to the next and loads just
 * the movie box into memory. The helpers then work on views into that buffer, which must outlive
 * them. Missing inner boxes become empty views, so the length checks in videoTrack() decide what
 * is read.
 */
#include "MGKit/Media/VideoTrack.hpp"

#include <cstdint>
#include <string_view>

#include <QByteArray>
#include <QFile>

namespace mgkit {

namespace {

// The movie box holds only tables; anything larger is not a file we should load.
constexpr qint64 maxMovieBox = 64LL * 1024 * 1024;

// Read through unsigned char: with a signed char, a byte of 0x80 or more would be sign-extended
// and spoil the higher bits.
std::uint32_t be32(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}
std::uint16_t be16(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>((u[0] << 8) | u[1]);
}
// Signed 16.16 fixed point: 0x00010000 is 1.0 and 0xffff0000 is -1.0.
double fixed16(const char* p) { return static_cast<std::int32_t>(be32(p)) / 65536.0; }

struct Box {
    std::string_view type;
    std::string_view body;
};

// Calls `each` for every box in `data`; stops at a malformed one.
template <class Each>
void boxes(std::string_view data, Each&& each) {
    while (data.size() >= 8) {
        std::uint64_t size = be32(data.data());
        std::size_t header = 8;
        // A size of 1 means a 64-bit size follows the type; 0 means the box runs to the end of its
        // container.
        if (size == 1) {
            if (data.size() < 16) return;
            size = (std::uint64_t(be32(data.data() + 8)) << 32) | be32(data.data() + 12);
            header = 16;
        } else if (size == 0) {
            size = data.size();
        }
        // Keeps the subtraction below from wrapping and the view inside its data. It also makes
        // each round consume at least 8 bytes, so the loop ends.
        if (size < header || size > data.size()) return;
        each(Box{data.substr(4, 4), data.substr(header, static_cast<std::size_t>(size) - header)});
        data.remove_prefix(static_cast<std::size_t>(size));
    }
}

// The first match wins, though the walk continues to the end. No match gives an empty view, which
// lets calls be nested without checks between them.
std::string_view child(std::string_view data, std::string_view type) {
    std::string_view found;
    bool done = false;
    boxes(data, [&](const Box& b) {
        if (!done && b.type == type) {
            found = b.body;
            done = true;
        }
    });
    return found;
}

std::optional<VideoTrack> videoTrack(std::string_view trak) {
    const auto mdia = child(trak, "mdia");
    const auto hdlr = child(mdia, "hdlr");
    // The handler type follows 4 bytes of version and flags and 4 more bytes, hence offset 8.
    if (hdlr.size() < 12 || hdlr.substr(8, 4) != "vide") return std::nullopt;
    VideoTrack t;
    const auto tkhd = child(trak, "tkhd");
    if (!tkhd.empty()) {
        // Version 1 has 64-bit times and duration, which puts the matrix at 52 instead of 40. The
        // matrix takes 36 bytes, with width and height behind it.
        const std::size_t matrix = tkhd[0] == 1 ? 4 + 32 + 16 : 4 + 20 + 16;
        if (tkhd.size() >= matrix + 36 + 8) {
            const char* m = tkhd.data() + matrix;
            t.a = fixed16(m);
            t.b = fixed16(m + 4);
            // The third number of each matrix row is skipped, so c is at 12 rather than 8.
            t.c = fixed16(m + 12);
            t.d = fixed16(m + 16);
            t.width = fixed16(m + 36);
            t.height = fixed16(m + 40);
        }
    }
    // The coded size of the first sample description, as players report the natural size.
    const auto stsd = child(child(child(mdia, "minf"), "stbl"), "stsd");
    // Replaces the track header's size when present; a shorter box leaves that size standing.
    if (stsd.size() >= 8 + 8 + 8 + 16 + 4) {
        const char* entry = stsd.data() + 8 + 8;
        t.width = be16(entry + 8 + 16);
        t.height = be16(entry + 8 + 18);
    }
    return t;
}

} // namespace

std::optional<VideoTrack> readFirstVideoTrack(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray moov;
    while (!file.atEnd()) {
        // 16 bytes cover the long header form. A final box may have just 8 left, which is enough
        // for the short form.
        const QByteArray head = file.read(16);
        if (head.size() < 8) return std::nullopt;
        std::uint64_t size = be32(head.constData());
        qint64 header = 8;
        if (size == 1 && head.size() == 16) {
            size = (std::uint64_t(be32(head.constData() + 8)) << 32) | be32(head.constData() + 12);
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(file.size() - (file.pos() - head.size()));
        }
        const qint64 start = file.pos() - head.size();
        if (size < static_cast<std::uint64_t>(header)) return std::nullopt;
        if (head.mid(4, 4) == "moov") {
            // Checked before the read, so a bogus size cannot cause a huge allocation.
            if (size > static_cast<std::uint64_t>(maxMovieBox)) return std::nullopt;
            file.seek(start + header);
            moov = file.read(static_cast<qint64>(size) - header);
            break;
        }
        if (!file.seek(start + static_cast<qint64>(size))) return std::nullopt;
    }
    if (moov.isEmpty()) return std::nullopt;
    std::optional<VideoTrack> found;
    boxes(std::string_view(moov.constData(), static_cast<std::size_t>(moov.size())), [&](const Box& b) {
        // Tracks of other kinds give none, so the search goes on past them.
        if (!found && b.type == "trak") found = videoTrack(b.body);
    });
    return found;
}

} // namespace mgkit
