#pragma once

// Whether this build runs under a sanitizer. Its programs reserve terabytes of address space
// for shadow memory at start, so no address space limit (prlimit --as) leaves them room to run.

namespace loadprobe::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Under ThreadSanitizer, loadscope-cli's scaling chart (drawn partly on Qt's worker threads) has
// been seen to outlast the process tests' patience, so those cases are passed over there; the
// plain and AddressSanitizer builds draw it.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizedBuild = true;
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif

inline constexpr const char* kNoAddressLimitUnderSanitizers =
    "the sanitizers reserve more address space than any limit leaves";

}  // namespace loadprobe::testing
