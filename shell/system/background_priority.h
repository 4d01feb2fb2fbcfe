#pragma once

namespace tindrel::system {

// Lowers the calling thread's scheduling priority (nice 10), so that work that
// nobody waits for gives way to the window starting up beside it.
void lower_this_thread_priority();

}  // namespace tindrel::system
