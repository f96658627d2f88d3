#pragma once
// Media rows made ready before the pacer reveals them: each image or video of the transcript's
// entries is prepared once per view (the local file its view shows; for a video also its poster),
// and the pacer holds the row back while that runs. Media already prepared holds nothing back;
// a failure is silent and only releases the row.

#include <functional>
#include <set>
#include <span>
#include <string>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit {

class HostModel;
class TranscriptPacer;

class TranscriptMediaPreload {
public:
    // Where the media comes from: whether it is ready for its view, and how it is made ready.
    struct Source {
        std::function<bool(const MediaEntry&)> isReady;
        std::function<QCoro::Task<void>(MediaEntry)> prepare;
    };
    // Videos through their posters (VideoPosters); images as their bytes, held by the host model.
    static Source of(QPointer<HostModel> host);

    // Only the entries `near` takes; the others wait until a later call finds them near.
    void preload(std::span<const ChatEntry> entries, const Source& source, TranscriptPacer* pacer,
                 const std::function<bool(const ChatEntry&)>& near = {});
    bool hasStarted(const std::string& mediaId) const { return started_.contains(mediaId); }

private:
    std::set<std::string> started_;
};

} // namespace mgkit
