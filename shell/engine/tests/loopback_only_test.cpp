// The token goes nowhere but this machine. connect(2) is replaced in this
// test program: every connection the probe's client makes is noted, and one
// to an address off the loopback is refused here instead of being attempted,
// so that nothing leaves the machine even when the rule under test is broken.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "shell/engine/connected_engine.h"
#include "shell/engine/engine_responds.h"
#include "shell/engine/tests/loopback_server.h"
#include "shell/engine/tests/run_to_end.h"
#include "shell/engine/tests/test_support.h"

namespace {

std::mutex connections_mutex;
std::vector<std::string> connections;  // "127.0.0.1", "192.0.2.2", …

bool on_loopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return true;  // a local socket
}

std::string text_of(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  return text;
}

}  // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
  if (address->sa_family == AF_INET || address->sa_family == AF_INET6) {
    std::lock_guard lock(connections_mutex);
    connections.push_back(text_of(address));
  }
  if (!on_loopback(address)) {
    errno = ENETUNREACH;
    return -1;
  }
  return real(fd, address, length);
}

namespace tindrel::engine {
namespace {

std::vector<std::string> connections_made() {
  std::lock_guard lock(connections_mutex);
  return connections;
}

void forget_connections() {
  std::lock_guard lock(connections_mutex);
  connections.clear();
}

TEST(LoopbackOnly, TheGuardSeesEveryConnectionTheProbeMakes) {
  // Without the discovery rule the probe would try the address it is given.
  forget_connections();
  testing::LoopbackServer server;
  EXPECT_TRUE(testing::run_to_end(engine_responds({server.address(), "production", "t"})));
  EXPECT_FALSE(testing::run_to_end(engine_responds({"http://192.0.2.2:9", "production", "t"})));
  EXPECT_EQ(connections_made(), (std::vector<std::string>{"127.0.0.1", "192.0.2.2"}));
}

TEST(LoopbackOnly, AnAttemptRefusesAForeignAddressBeforeAnyProbe) {
  testing::TempHome home;
  for (const char* address :
       {"http://192.0.2.2:4567", "http://[2001:db8::1]:4567", "http://127.0.0.1@192.0.2.2:4567"}) {
    testing::write_file(home.discovery_file(), std::string(R"({"address":")") + address +
                                                   R"(","buildType":"production","token":"t"})");
    forget_connections();
    auto found = testing::run_to_end(connected_engine(std::chrono::milliseconds(1000)));
    EXPECT_FALSE(found) << address;
    EXPECT_TRUE(connections_made().empty()) << address << ": a connection was attempted";
  }
}

}  // namespace
}  // namespace tindrel::engine
