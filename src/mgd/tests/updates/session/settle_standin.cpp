// The chat's settling belongs to the prompt turns; this program links without them. A weak
// stand-in, so the real one wins wherever the turns are linked in.
#include "mgd/agents/session/context.hpp"

namespace mgd::agents::session {
__attribute__((weak)) void SessionContext::settle() {}
} // namespace mgd::agents::session
