#pragma once

// Marks for clang's thread-safety analysis (-Wthread-safety): which lock
// guards a member, which functions take, give back or need a lock. Other
// compilers see nothing.
#if defined(__clang__)
#define SONBINDER_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SONBINDER_THREAD_ANNOTATION(x)
#endif

// A class whose objects are locks.
#define CAPABILITY(name) SONBINDER_THREAD_ANNOTATION(capability(name))
// A class whose objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY SONBINDER_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only while `lock` is held.
#define GUARDED_BY(lock) SONBINDER_THREAD_ANNOTATION(guarded_by(lock))
// A pointer member whose target is read or written only while `lock` is held.
#define PT_GUARDED_BY(lock) SONBINDER_THREAD_ANNOTATION(pt_guarded_by(lock))
// The function takes the lock (or the object's own when none is named).
#define ACQUIRE(...) SONBINDER_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function gives the lock back.
#define RELEASE(...) SONBINDER_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The caller must hold the lock.
#define REQUIRES(...) SONBINDER_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller must not hold the lock (the function takes it).
#define EXCLUDES(...) SONBINDER_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function is left out of the analysis: for the lock's own code.
#define NO_THREAD_SAFETY_ANALYSIS SONBINDER_THREAD_ANNOTATION(no_thread_safety_analysis)
