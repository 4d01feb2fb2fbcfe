#pragma once

#include <functional>

namespace tindrel::platform::gtk {

// Queues the closure on the default main context; safe from any thread.
void invoke_on_main(std::function<void()> closure);

}  // namespace tindrel::platform::gtk
