// Reports ThreadSanitizer would raise inside the system's sound libraries, which are not built
// for it, and which are no races of ours:
// - OpenAL Soft takes its own locks in opposite orders in a device reset and in an effect slot
//   change. Every OpenAL call of the backend runs under one lock, so the two never overlap.
// - OpenAL Soft hands data to its mixing thread through its own lock-free atomics (the context
//   list and property updates), which the sanitizer cannot see in an uninstrumented library:
//   closing a device then shows as the mixer's copy racing the closing thread's copy.
// - The PulseAudio client that OpenAL Soft tries at start-up hands memory between its threads
//   through synchronisation the sanitizer cannot see.
// Linked into every test program through the support library.

extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libopenal.so\n"
           "called_from_lib:libopenal.so*\n"
           "called_from_lib:libpulsecommon*\n"
           "called_from_lib:libpulse.so*\n";
}
