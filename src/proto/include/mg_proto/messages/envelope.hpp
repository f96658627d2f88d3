#pragma once
// The request envelope: one request and the id its client chose, as the JSON body of a kind-1
// frame. The request's members stand in the envelope itself: {"id":7,"method":"projectsList"}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json/error.hpp"
#include "mg_proto/json/value.hpp"
// Only the request value: code that looks into parameters includes messages/request.hpp.
#include "mg_proto/messages/request_kinds.hpp"

namespace mg_proto::messages {

struct RequestEnvelope {
    std::uint64_t id = 0;
    Request request;
    friend bool operator==(const RequestEnvelope&, const RequestEnvelope&) = default;
};

// The shape of a refusal, named without the value that was refused.
enum class RefusalClass : std::uint8_t {
    Syntax,         // not JSON, trailing characters, nesting too deep
    MissingField,
    DuplicateField,
    InvalidType,
    InvalidValue,
    InvalidLength,
    UnknownVariant,
    Other,
};
std::string_view refusal_class_text(RefusalClass c);

// Why an envelope did not read. what() is the refusal with " at line L column C"; the connection
// that received the frame ends without a reply and logs `log_text()`.
class EnvelopeError : public json::Error {
public:
    EnvelopeError(const json::Error& e, RefusalClass refusal, std::optional<RequestKind> kind, std::string field,
                  bool secret);

    RefusalClass refusal_class() const noexcept { return class_; }
    // The kind whose parameters were refused (the innermost one for a nested request), and the
    // field being read; none and empty for refusals outside parameters.
    std::optional<RequestKind> params_kind() const noexcept { return kind_; }
    const std::string& field() const noexcept { return field_; }
    // The refused parameters belong to a kind that carries secrets.
    bool secret() const noexcept { return secret_; }
    // The text to log: the whole refusal, or for secret parameters only the kind, the field, the
    // class of the refusal and its position, never the value.
    std::string log_text() const;

private:
    RefusalClass class_;
    std::optional<RequestKind> kind_;
    std::string field_;
    bool secret_;
};

// Reads the body of a kind-1 frame; throws EnvelopeError.
RequestEnvelope read_envelope(std::string_view text);

// {"id":N,"method":...,"params":...} as compact text.
void write_envelope(std::string& out, const RequestEnvelope& envelope);
std::string envelope_to_text(const RequestEnvelope& envelope);
json::Value envelope_to_value(const RequestEnvelope& envelope);

} // namespace mg_proto::messages
