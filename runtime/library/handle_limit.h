// When a maker gets no media handle, the reason may be the handle table, not the
// file or the arguments: these say so in the log, once a kind, so a game that keeps
// dropping objects without disposing them learns why its loads fail.
#pragma once

namespace kv {

// True when every handle of the media type is in use. The first time for the type it
// also logs which maker met the limit, what it could not make, and that the objects
// dropped (kind, e.g. "pictures") must be disposed.
bool warnWhenHandlesRunOut(int handleType, const char* handleName, const char* maker, const char* what,
                           const char* kind);

}  // namespace kv
