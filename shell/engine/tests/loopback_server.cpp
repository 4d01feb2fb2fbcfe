/*
 * Each server runs an accept loop and one serve coroutine per connection on a single io_context,
 * driven by one background thread. The listening socket is open before the constructor returns, so
 * a test may connect at once. Request heads pass from that thread to the test under the mutex in
 * State. The destructor stops the loop and joins the thread, so no coroutine touches the server
 * after that.
 */
#include "shell/engine/tests/loopback_server.h"

#include <asio.hpp>
#include <mutex>
#include <thread>

namespace tindrel::engine::testing {

using asio::ip::tcp;

struct LoopbackServer::State {
  asio::io_context io;
  // Port 0 lets the system pick a free port, so several servers can run side by side; port() reads
  // the choice back.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::mutex mutex;
  std::vector<std::string> requests;
  std::vector<std::shared_ptr<tcp::socket>> held;
  std::thread thread;
};

namespace {

asio::awaitable<void> serve(std::shared_ptr<tcp::socket> socket, LoopbackServer* server,
                            std::mutex& mutex, std::vector<std::string>& requests,
                            std::vector<std::shared_ptr<tcp::socket>>& held) {
  std::string head;
  try {
    co_await asio::async_read_until(*socket, asio::dynamic_buffer(head), "\r\n\r\n",
                                    asio::use_awaitable);
  } catch (const std::exception&) {
    co_return;
  }
  // Read once, so one connection keeps to one behaviour even if the test changes it midway.
  Answer answer = server->answer.load();
  {
    // The head is recorded before the reply goes out, so a client that has its answer finds its
    // request in requests().
    std::lock_guard lock(mutex);
    // Adding 2 keeps the last header's own line break and drops the blank line, so a test can
    // match the last header like the others, with a break on both sides.
    requests.push_back(head.substr(0, head.find("\r\n\r\n") + 2));
    // Without this second owner the socket would close when the coroutine returns, and the client
    // would see a closed connection instead of silence.
    if (answer == Answer::never) held.push_back(socket);
  }
  if (answer == Answer::never) co_return;

  std::string reply = "HTTP/1.1 " + std::to_string(server->status.load()) + " Whatever\r\n";
  if (!server->location.empty()) reply += "Location: " + server->location + "\r\n";
  if (answer == Answer::headers_then_nothing) {
    reply += "Content-Length: 1000000\r\n\r\n";
    {
      std::lock_guard lock(mutex);
      held.push_back(socket);
    }
  } else {
    reply += "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
  }
  try {
    co_await asio::async_write(*socket, asio::buffer(reply), asio::use_awaitable);
  } catch (const std::exception&) {
  }
}

asio::awaitable<void> accept_loop(LoopbackServer* server, LoopbackServer::State* state) {
  while (true) {
    auto socket = std::make_shared<tcp::socket>(state->io);
    try {
      co_await state->acceptor.async_accept(*socket, asio::use_awaitable);
    } catch (const std::exception&) {
      co_return;
    }
    asio::co_spawn(state->io, serve(socket, server, state->mutex, state->requests, state->held),
                   asio::detached);
  }
}

}  // namespace

LoopbackServer::LoopbackServer() : state_(std::make_shared<State>()) {
  asio::co_spawn(state_->io, accept_loop(this, state_.get()), asio::detached);
  state_->thread = std::thread([state = state_] { state->io.run(); });
}

LoopbackServer::~LoopbackServer() {
  // Stopping first makes run() return; a join before it would wait on the pending accept.
  state_->io.stop();
  state_->thread.join();
}

int LoopbackServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

int closed_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace tindrel::engine::testing
