/*
 * Starts one native thread through CreateThread on Windows and pthreads elsewhere, because
 * std::thread cannot choose a stack size. The caller blocks until the thread ends, so the
 * trampoline borrows the caller's function object by pointer instead of copying it.
 */
#include "stack_thread.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace kithra {

namespace {

const char* kNoThread = "unable to create thread with 8MiB stack";

#if defined(_WIN32)
DWORD WINAPI trampoline(LPVOID arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return 0;
}
#else
void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
#endif

}  // namespace

Result<void> run_with_stack(size_t stack_bytes, const std::function<void()>& fn) {
#if defined(_WIN32)
  // Without the reservation flag, stack_bytes would set the initially committed stack and not the
  // reserved maximum.
  HANDLE thread = CreateThread(nullptr, stack_bytes, trampoline, const_cast<std::function<void()>*>(&fn),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return Error{kNoThread};
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return Error{kNoThread};
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn));
  // Destroyed whether or not the thread started, so before rc is examined.
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{kNoThread};
  pthread_join(thread, nullptr);
#endif
  return {};
}

}  // namespace kithra
