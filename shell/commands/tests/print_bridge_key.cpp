// Prints the key a fresh process makes, for the test that compares two starts.

#include <cstdio>

#include "shell/commands/dispatch.h"

int main() {
  std::puts(tindrel::commands::new_bridge_key().c_str());
  return 0;
}
