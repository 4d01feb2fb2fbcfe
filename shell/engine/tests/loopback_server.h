#pragma once

// A tiny HTTP server on 127.0.0.1 for probe tests: records each request head
// and answers with a status chosen by the test, or not at all.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tindrel::engine::testing {

enum class Answer {
  status,                // the status line, a small body, close
  headers_then_nothing,  // the status line and headers promising a body that never comes
  never,                 // read the request, keep the connection, say nothing
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();

  int port() const;
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port()); }
  std::vector<std::string> requests() const;

  std::atomic<int> status{200};
  std::atomic<Answer> answer{Answer::status};
  std::string location;  // sent as Location when set

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int closed_port();

}  // namespace tindrel::engine::testing
