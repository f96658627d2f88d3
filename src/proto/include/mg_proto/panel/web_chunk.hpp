#pragma once
// One chunk of a file of a web node's local page: the reply of "panelWebRead". The client asks
// again at offset plus chunk length until "eof".

#include <cstdint>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::panel {

struct PanelWebChunk {
    std::string mimeType; // by the file name's extension
    std::string data; // standard base64 with padding
    bool eof = false; // offset + bytes read >= size
    std::uint64_t size = 0; // of the whole file when it was read

    static constexpr std::string_view json_name = "PanelWebChunk";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("mimeType", &PanelWebChunk::mimeType), required("data", &PanelWebChunk::data),
                          required("eof", &PanelWebChunk::eof), required("size", &PanelWebChunk::size)};
    }
    friend bool operator==(const PanelWebChunk&, const PanelWebChunk&) = default;
};

} // namespace mg_proto::panel
