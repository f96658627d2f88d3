#pragma once
// The connection's own failures, each with the text views and logs show. Failures of the socket,
// the JSON reader and the key library pass through as their own errors.

#include <string>

#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

class HostConnectionError : public Error {
public:
    enum class Case {
        Rejected,            // the host refused the hello
        Remote,              // the host answered a request with an error
        UnexpectedHandshake, // a binary message instead of a hello
        HostKeyMismatch,     // not the key the app paired with
        HostIdMismatch,      // the hello's id is not the one its key gives
        Closed,
        NoPong,
        TimedOut,
        Backlog,     // the host sent more than the app took in
        NotAnswering // connected, but a request went unanswered too long
    };

    static HostConnectionError rejected(const std::string& reason) {
        return {Case::Rejected, "The host rejected the connection: " + reason};
    }
    static HostConnectionError remote(const std::string& message) { return {Case::Remote, message}; }
    static HostConnectionError unexpectedHandshake() {
        return {Case::UnexpectedHandshake, "The host sent an unexpected handshake."};
    }
    static HostConnectionError hostKeyMismatch() {
        return {Case::HostKeyMismatch, "The host's key does not match the paired key."};
    }
    static HostConnectionError hostIdMismatch() {
        return {Case::HostIdMismatch, "The host's id does not belong to its key."};
    }
    static HostConnectionError closed() { return {Case::Closed, "The connection closed."}; }
    static HostConnectionError noPong() { return {Case::NoPong, "The host stopped answering."}; }
    static HostConnectionError timedOut() { return {Case::TimedOut, "The host did not answer in time."}; }
    static HostConnectionError backlog() {
        return {Case::Backlog, "The host sent more than the app could take in; it loads again."};
    }
    static HostConnectionError notAnswering(const std::string& hostName) {
        return {Case::NotAnswering, hostName + " is not answering."};
    }

    Case errorCase() const noexcept { return case_; }

private:
    HostConnectionError(Case c, const std::string& text) : Error(text), case_(c) {}
    Case case_;
};

// Cancelling an upload ends it with this, not with "closed".
class UploadCancelled : public Error {
public:
    UploadCancelled() : Error(std::string("The upload was cancelled.")) {}
};

} // namespace mgkit
