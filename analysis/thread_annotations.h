// The lock discipline of the walk's shared parts, written where the members
// are and checked by clang's thread-safety analysis (-Wthread-safety, the
// thread-safety preset). Other compilers see no attributes at all.
//
// libstdc++'s std::mutex carries no annotations, so the parts lock a
// walk_mutex through a walk_lock, which the analysis understands.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define THREAD_ANNOTATION(x) __attribute__((x))
#else
#define THREAD_ANNOTATION(x)
#endif

// A class that is a lock.
#define CAPABILITY(x) THREAD_ANNOTATION(capability(x))
// A class whose objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY THREAD_ANNOTATION(scoped_lockable)
// A member read and written only with the lock held.
#define GUARDED_BY(x) THREAD_ANNOTATION(guarded_by(x))
// A function called only with the lock held.
#define REQUIRES(...) THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function that takes the lock, or gives it back.
#define ACQUIRE(...) THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function called only without the lock, since it takes it.
#define EXCLUDES(...) THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// A std::mutex the analysis knows as a lock.
class CAPABILITY("mutex") walk_mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class walk_lock;
  std::mutex mutex_;
};

// Holds a walk_mutex while it lives, but while unlocked or waiting.
class SCOPED_CAPABILITY walk_lock {
 public:
  explicit walk_lock(walk_mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~walk_lock() RELEASE() = default;
  walk_lock(const walk_lock&) = delete;
  walk_lock& operator=(const walk_lock&) = delete;

  void unlock() RELEASE() { lock_.unlock(); }
  void lock() ACQUIRE() { lock_.lock(); }

  // Waits once for a notification of changed, the lock given up meanwhile
  // and held again on return; the caller checks its condition in a loop,
  // where the analysis sees the lock held.
  void wait(std::condition_variable& changed) { changed.wait(lock_); }
  // The same, for at most until deadline; false when it passed.
  bool wait_until(std::condition_variable& changed,
                  std::chrono::steady_clock::time_point deadline) {
    return changed.wait_until(lock_, deadline) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};
