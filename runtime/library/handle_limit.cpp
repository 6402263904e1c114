// The handle-limit warning shared by the picture, sprite and sound makers.
#include "runtime/library/handle_limit.h"

#include <string>

#include "media/base/handle.h"
#include "runtime/vm/runtime_log.h"

namespace kv {

// Returns true whenever the table is full, on every call, even after the warning for that type has
// already been logged.
bool warnWhenHandlesRunOut(int handleType, const char* handleName, const char* maker, const char* what,
                           const char* kind) {
  // One flag per handle type, so each type logs at most once for the life of the process.
  static bool warned[ZaDod::HANDLETYPE_COUNT] = {};
  const ZaDod::HandleTypeManager& table = ZaDod::HandleManageArray[handleType];
  // An uninitialised table never counts as full; an initialised one is full once Num reaches
  // MaxNum, say 4000 of 4000.
  if (!table.InitializeFlag || table.Num < table.MaxNum) return false;
  if (!warned[handleType]) {
    warned[handleType] = true;
    logSystemWarning((std::string(maker) + ": all " + std::to_string(table.MaxNum) + " " + handleName +
                      " handles are in use, so " + what + " could not be made; " + kind +
                      " that are dropped must be disposed")
                         .c_str());
  }
  return true;
}

}  // namespace kv
