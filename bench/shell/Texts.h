#pragma once

// The desktop program's fixed texts.

namespace loadprobe::shell::text {

inline constexpr const char* kWindowTitle = "Vestrel 3DSound: CPU Utilization test";
inline constexpr const char* kWindowClass = "ROVERED3AZEDOV";

inline constexpr const char* kSampleRateLabel = "Device sample rate, Hz";
inline constexpr const char* kBuffersLabel = "Number of buffers";
inline constexpr const char* kTimeLabel = "Benchmark time, sec.";
inline constexpr const char* kBatchLabel = "Batch mode: 8,16,24,32,max";
inline constexpr const char* kExternalWaveLabel = "Use external wave file";

inline constexpr const char* kSampleRateDefault = "44100";
inline constexpr const char* kBuffersDefault = "16";
inline constexpr const char* kTimeDefault = "120";

inline constexpr const char* kTitle2D = "Test DirectSound 2D %s";
inline constexpr const char* k2DHardware = "hardware (%d buffers max)";
inline constexpr const char* k2DSoftware = "software (%d buffers max)";
inline constexpr const char* kTitle3DSoftware = "Test DirectSound 3D software (%d buffers max)";
inline constexpr const char* kTitle3DHardware = "Test DirectSound 3D hardware %s";
inline constexpr const char* kBuffersMax = "(%d buffers max)";
inline constexpr const char* kNoHardwareBuffers = "(no hw buffers)";
inline constexpr const char* kTitleEax = "Test DirectSound 3D EAX 2 %s";

inline constexpr const char* kResourceError = "Loading Bitmap from resource error";
inline constexpr const char* kResourceErrorTitle = "Resource Error";

inline constexpr const char* kAboutItem = "About";
// The standard item the window menu keeps beside "About".
inline constexpr const char* kCloseItem = "Close";

inline constexpr const char* kTestScreenClass = "DIRECTDRAWWindow";
inline constexpr const char* kTestScreenTitle = "VESTRELBENCHWINDOW";
// The status line after a run, a batch, or a save that failed (the engine's own text).
inline constexpr const char* kSavedIn = "Saved %s in %s";
inline constexpr const char* kSavedBatchIn = "Saved %d results files in %s";

// Where the run log, the results files and the reports go, on the status line from the start
// (the home folder written as ~); all but the first also on standard error, in full.
inline constexpr const char* kFilesSavedIn = "Files are saved in %s";
inline constexpr const char* kSavedInHomeInstead = "%s is not writable; files are saved in %s";
inline constexpr const char* kNothingWritable = "%s and %s are not writable; nothing can be saved";
inline constexpr const char* kNoHomeFolder =
    "%s is not writable and HOME is not set; nothing can be saved";
// The started folder, once it has been removed and has no name any more.
inline constexpr const char* kRemovedStartFolder = "The removed start folder";

// A second benchmark started in a folder another one holds; the program then ends. The
// holder is named when the system can tell who it is.
inline constexpr const char* kFolderBusyTitle = "loadprobe";
inline constexpr const char* kFolderBusy =
    "Another benchmark run is using this folder:\n%s\n\nClose that run, or start loadprobe in "
    "another folder.";
inline constexpr const char* kFolderBusyByRun =
    "Another benchmark run is using this folder:\n%s\n\nIt is process %d. Close that run, or "
    "start loadprobe in another folder.";
inline constexpr const char* kFolderBusyByWindow =
    "A loadprobe window (pid %d) has this folder open:\n%s\n\nClose it or run elsewhere.";

// Standard error, when a stop signal closed the window.
inline constexpr const char* kStoppedBy = "stopped by %s; an unfinished run is not saved";

// Standard error, when the window manager never shows the test screen.
inline constexpr const char* kTestScreenNotShown =
    "loadprobe: the test screen was not shown within 5 seconds (the window manager did not "
    "expose it); the run did not start";

}  // namespace loadprobe::shell::text
