// Reports ThreadSanitizer would raise inside the system's sound libraries, which are not built
// for it, and which are no races of ours:
// - OpenAL Soft takes its own locks in opposite orders in a device reset and in an effect slot
//   change. Every OpenAL call of the backend runs under one lock, so the two never overlap.
// - OpenAL Soft hands data to its mixing thread through its own lock-free atomics (the context
//   list and property updates), which the sanitizer cannot see in an uninstrumented library:
//   closing a device then shows as the mixer's copy racing the closing thread's copy.
// - The PulseAudio client that OpenAL Soft tries at start-up hands memory between its threads
//   through synchronisation the sanitizer cannot see.
// - Qt Gui draws a large picture (the comparison's chart) with Qt Core's pool of worker threads
//   and hands the work and the image memory over through Qt's own locks and atomics.
// Linked into every test program, and in a ThreadSanitizer build into the four programs, which
// the tests run and which play through OpenAL Soft or draw with Qt Gui.

extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libopenal.so\n"
           "called_from_lib:libopenal.so*\n"
           "called_from_lib:libpulsecommon*\n"
           "called_from_lib:libpulse.so*\n"
           "race:libQt6Gui.so*\n"
           "race:libQt6Core.so*\n";
}
