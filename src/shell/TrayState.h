#pragma once

#include "queue/SendWorkerObserver.h"

namespace quillon {

// The three looks of the tray icon. The send worker reports its runs with the same states, so the
// tray, the queue page and the worker share one enum.
using TrayState = SendWorkerObserver::Tray;

} // namespace quillon
