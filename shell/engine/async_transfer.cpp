/*
 * Drives a curl transfer from asio events. Curl reports through callbacks which sockets and what
 * timeout it wants watched; these become descriptor waits and a timer, whose handlers feed the
 * event back into curl and collect the result. A second timer is what the coroutine sleeps on: it
 * is cancelled when curl reports completion, or expires as a fallback. Handlers share the object's
 * state without locks because they run on one strand, and they hold a shared pointer so that late
 * ones still find the object alive.
 */
#include "shell/engine/async_transfer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdint>
#include <map>
#include <memory>

namespace tindrel::engine {
namespace {

using Strand = asio::strand<asio::any_io_executor>;

// A little longer than curl's own limit, which should end the transfer first.
constexpr std::chrono::milliseconds kSafetyMargin{50};

// One easy handle on a multi handle of its own. Every curl call, callback and
// completion handler runs on one strand, so none of them overlap.
class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  Transfer(Strand strand, CURL* easy)
      : strand_(strand), curl_timer_(strand), finished_(strand), easy_(easy) {}

  asio::awaitable<CURLcode> run(std::chrono::milliseconds bound) {
    multi_ = curl_multi_init();
    if (!multi_) co_return CURLE_OUT_OF_MEMORY;
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, close_socket);
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
    // The connection closes with the transfer, while this object still
    // answers curl's close callback.
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    // Curl takes a zero timeout to mean its default rather than "at once", so a bound of 0 ms is
    // raised to 1 ms.
    const long limit = static_cast<long>(std::max<std::int64_t>(bound.count(), 1));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, limit);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, limit);

    finished_.expires_after(bound + kSafetyMargin);
    if (curl_multi_add_handle(multi_, easy_) == CURLM_OK && !done_) {
      std::error_code cancelled;
      co_await finished_.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    }
    // Both a cancelled and an expired wait arrive here, and only done_ tells them apart. A handle
    // that could not be added also ends as a timeout.
    const CURLcode result = done_ ? result_ : CURLE_OPERATION_TIMEDOUT;

    // Set before the teardown because handlers already queued may still run afterwards, when
    // multi_ is null; they check this flag before calling curl.
    over_ = true;
    // The handle must leave the multi handle before cleanup. Either call may close the connection
    // and so run close_socket, which needs watched_ and this object intact.
    curl_multi_remove_handle(multi_, easy_);
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
    curl_timer_.cancel();
    for (auto& [fd, watched] : watched_) {
      // Curl has closed its own sockets by now; only our duplicates are left.
      if (watched->owned) {
        watched->descriptor.release();
      } else {
        std::error_code ignored;
        watched->descriptor.close(ignored);
      }
    }
    watched_.clear();
    // The easy handle goes back to the caller and can outlive this object, so it must not keep
    // callbacks that point here.
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, nullptr);
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, nullptr);
    co_return result;
  }

 private:
  struct Watched {
    asio::posix::stream_descriptor descriptor;
    bool owned;  // opened for curl here; otherwise a duplicate of a socket curl made itself
    // Tells apart two sockets that were given the same number one after the other; a handler left
    // from the first finds a different id and does nothing.
    std::uint64_t id;
    int wanted = 0;  // CURL_POLL_IN and CURL_POLL_OUT bits
    bool reading = false;
    bool writing = false;
  };

  enum class Direction { read, write };

  static curl_socket_t open_socket(void* data, curlsocktype purpose, curl_sockaddr* address) {
    auto* self = static_cast<Transfer*>(data);
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    // Registered at once but with nothing wanted, so no wait starts until curl asks for one
    // through on_socket.
    if (!self->watch(fd, fd, true)) {
      ::close(fd);
      return CURL_SOCKET_BAD;
    }
    return fd;
  }

  static int close_socket(void* data, curl_socket_t fd) {
    auto* self = static_cast<Transfer*>(data);
    if (auto found = self->watched_.find(fd); found != self->watched_.end()) {
      // Release first: the event loop must forget the descriptor before its
      // number can be handed out again.
      found->second->descriptor.release();
      self->watched_.erase(found);
    }
    return ::close(fd);
  }

  static int on_socket(CURL*, curl_socket_t fd, int what, void* data, void*) {
    auto* self = static_cast<Transfer*>(data);
    auto found = self->watched_.find(fd);
    if (found == self->watched_.end()) {
      if (what == CURL_POLL_REMOVE) return 0;
      // A socket curl made itself (a resolver's wake-up pair): watch a
      // duplicate, so that curl stays free to close its own.
      int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (copy < 0 || !self->watch(fd, copy, false)) {
        if (copy >= 0) ::close(copy);
        return -1;
      }
      found = self->watched_.find(fd);
    }
    Watched& watched = *found->second;
    if (what == CURL_POLL_REMOVE) {
      // Cleared before the cancel, so that the aborted handlers find nothing to arm again. An
      // owned socket keeps its entry, because it stays open until curl calls close_socket and may
      // be wanted again before that.
      watched.wanted = 0;
      std::error_code ignored;
      watched.descriptor.cancel(ignored);
      if (!watched.owned) {
        watched.descriptor.close(ignored);
        self->watched_.erase(found);
      }
      return 0;
    }
    // A wait pending for a direction curl has just dropped is left to finish; arm will not renew
    // it.
    watched.wanted = what;
    self->arm(fd, watched);
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* data) {
    auto* self = static_cast<Transfer*>(data);
    if (timeout_ms < 0) {
      self->curl_timer_.cancel();
      return 0;
    }
    // Setting a new expiry cancels the earlier wait, whose handler then returns on its error. Even
    // a timeout of 0 goes through the event loop, because curl must not be entered again from
    // inside its own callback.
    self->curl_timer_.expires_after(std::chrono::milliseconds(timeout_ms));
    self->curl_timer_.async_wait([self = self->shared_from_this()](std::error_code error) {
      if (error || self->over_) return;
      self->act(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
  }

  bool watch(curl_socket_t fd, int descriptor, bool owned) {
    // Curl's C code calls into this, so an exception must become a return value here. The right
    // side of the assignment is evaluated first, so a descriptor that fails to register leaves no
    // empty entry in the map.
    try {
      watched_[fd] = std::make_unique<Watched>(
          Watched{asio::posix::stream_descriptor(strand_, descriptor), owned, ++next_id_});
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  void arm(curl_socket_t fd, Watched& watched) {
    // The flag allows one outstanding wait per direction, however often curl repeats its request.
    if ((watched.wanted & CURL_POLL_IN) && !watched.reading) {
      watched.reading = true;
      wait_for(fd, watched, Direction::read);
    }
    if ((watched.wanted & CURL_POLL_OUT) && !watched.writing) {
      watched.writing = true;
      wait_for(fd, watched, Direction::write);
    }
  }

  void wait_for(curl_socket_t fd, Watched& watched, Direction direction) {
    auto kind = direction == Direction::read ? asio::posix::stream_descriptor::wait_read
                                             : asio::posix::stream_descriptor::wait_write;
    // The handler carries the number and id instead of a reference, because the entry may be
    // erased before it runs.
    watched.descriptor.async_wait(
        kind, [self = shared_from_this(), fd, id = watched.id, direction](std::error_code error) {
          self->on_ready(fd, id, direction, error);
        });
  }

  void on_ready(curl_socket_t fd, std::uint64_t id, Direction direction, std::error_code error) {
    Watched* watched = find(fd, id);
    if (!watched) return;  // closed meanwhile
    (direction == Direction::read ? watched->reading : watched->writing) = false;
    if (over_) return;
    if (error == asio::error::operation_aborted) {
      // If curl removed the socket and asked for it again before this handler ran, arm skipped the
      // direction as still pending; the wait is started here instead.
      arm(fd, *watched);  // cancelled by a change curl asked for
      return;
    }
    if (error) {
      watched->wanted = 0;  // do not spin on a broken descriptor
      act(fd, CURL_CSELECT_ERR);
      return;
    }
    act(fd, direction == Direction::read ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
    // Curl may have closed the socket or changed its wishes during act, so the old pointer cannot
    // be used and the entry is looked up again.
    if ((watched = find(fd, id))) arm(fd, *watched);
  }

  Watched* find(curl_socket_t fd, std::uint64_t id) {
    auto found = watched_.find(fd);
    if (found == watched_.end() || found->second->id != id) return nullptr;
    return found->second.get();
  }

  void act(curl_socket_t fd, int events) {
    int running = 0;
    // This call can run on_socket, on_timer and close_socket before it returns, so watched_ may
    // differ afterwards.
    curl_multi_socket_action(multi_, fd, events, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      done_ = true;
      result_ = message->data.result;
    }
    if (done_) finished_.cancel();
  }

  Strand strand_;
  asio::steady_timer curl_timer_;
  asio::steady_timer finished_;
  CURL* easy_;
  CURLM* multi_ = nullptr;
  std::map<curl_socket_t, std::unique_ptr<Watched>> watched_;
  std::uint64_t next_id_ = 0;
  bool done_ = false;
  bool over_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace

asio::awaitable<CURLcode> perform_transfer(CURL* easy, std::chrono::milliseconds bound) {
  Strand strand = asio::make_strand(co_await asio::this_coro::executor);
  // The callbacks need shared_from_this, which requires a shared owner. This local also keeps the
  // object alive while run, which holds only a plain this, is suspended.
  auto transfer = std::make_shared<Transfer>(strand, easy);
  co_return co_await asio::co_spawn(strand, transfer->run(bound), asio::use_awaitable);
}

}  // namespace tindrel::engine
