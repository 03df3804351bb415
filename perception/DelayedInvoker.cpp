/*
 * Schedules DoInvoke by the name registered in describe, so the two must match.
 */
#include "DelayedInvoker.h"

namespace Utility {

void DelayedInvoker::Invoke() { CallLater("DoInvoke", delay); }

}  // namespace Utility
