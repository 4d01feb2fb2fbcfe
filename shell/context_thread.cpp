/*
 * Runs a callable on a new pthread with an enlarged stack and blocks until it ends, turning
 * pthread error codes into failures.
 */
#include "shell/context_thread.h"

#include <pthread.h>
#include <string.h>

#include <string>

namespace tindrel::detail {
namespace {

void* run_work(void* data) {
  (*static_cast<const std::function<void()>*>(data))();
  return nullptr;
}

// Takes the code as an argument because pthread calls return it instead of setting errno.
Failure thread_failure(int error) {
  return fail(std::string("unable to create thread with 8MiB stack: ") + strerror(error));
}

}  // namespace

Result<void> run_with_large_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return thread_failure(error);
  int error = pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread;
  if (error == 0) {
    // Only the address of work is passed; the join below keeps it valid.
    error =
        pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) return thread_failure(error);
  pthread_join(thread, nullptr);
  return Done{};
}

}  // namespace tindrel::detail
