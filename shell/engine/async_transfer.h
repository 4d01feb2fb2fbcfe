#pragma once

// One curl transfer driven by the run time's event loop instead of a blocked
// thread: curl's multi interface, its sockets and timers on asio.

#include <curl/curl.h>

#include <asio/awaitable.hpp>
#include <chrono>

namespace tindrel::engine {

// Performs the prepared easy handle on the caller's executor and returns its
// result; CURLE_OPERATION_TIMEDOUT when `bound` passes first. The connection
// is not kept for reuse. The handle stays the caller's, to read and clean up.
asio::awaitable<CURLcode> perform_transfer(CURL* easy, std::chrono::milliseconds bound);

}  // namespace tindrel::engine
