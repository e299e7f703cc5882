#pragma once

// Every fixed text of the benchmark engine: log lines, formats, file names, message boxes
// and the results file's element names and values. Used verbatim.

namespace loadprobe::engine::text {

// Run log
inline constexpr const char* kRunLogName = "Vestrel3dSoundBench.log";

// Run folder: one program at a time holds it. The window runs under this command name.
inline constexpr const char* kWindowCommand = "loadprobe";
inline constexpr const char* kFolderHeldByWindow =
    "a loadprobe window (pid %d) has this folder open; close it or run elsewhere";
inline constexpr const char* kFolderHeldByRun =
    "another run is using this folder (%s, pid %d): wait for it to end or run in another folder";
inline constexpr const char* kFolderHeld =
    "another run is using this folder (%s): wait for it to end or run in another folder";

// Benchmark run
inline constexpr const char* kInitializeScreen = "Initialize DirectDraw 640x480x32\n";
inline constexpr const char* kRestoreScreen = "Restore DirectDraw\n";
inline constexpr const char* kTest0 = "Test0 - Empty\n";
inline constexpr const char* kTest1 = "Test1\n";
inline constexpr const char* kTest2 = "Test2\n";
inline constexpr const char* kTest3 = "Test3\n";
inline constexpr const char* kTest4 = "Test4\n";
inline constexpr const char* kEmptyLine = "\n";
inline constexpr const char* kSuspendThread = "Suspend thread : %d\n";
inline constexpr const char* kSuspendFailed = "Suspend Failed\n";
inline constexpr const char* kResumeThread = "Resume thread : %d\n";
inline constexpr const char* kResumeFailed = "Resume Failed\n";

// Mode measurement
inline constexpr const char* kAllocatingBuffers = "Allocating fixed buffers count: %d\n";
// Our own: a run ended by a failed allocation (its steps undone, the device released).
inline constexpr const char* kOutOfMemory = "ERROR: Out of memory, the run is abandoned\n";
inline constexpr const char* kSampleFormat = "%3.8f";
// Our own: the device stopped being there while a mode measured (unplugged, its sound server
// ended or stopped answering). The run fails; nothing is saved.
inline constexpr const char* kDeviceLost =
    "ERROR: Device %d %s: the device was lost during the measurement\n";
inline constexpr const char* kDeviceLostFatal =
    "The sound device was lost during the tests - Program terminating.\nSee the log file for "
    "details.";

// Timing and priority
inline constexpr const char* kSetPriority = "Set Priority\n";
inline constexpr const char* kRestorePriority = "Restore priority\n";

// Batch mode
inline constexpr const char* kBatchStart = "BATCH: START\n";
inline constexpr const char* kBatchPass = "\nBatch: %d Buffers\n";
inline constexpr const char* kBatchEnd = "BATCH: END.\n";

// Results file: names and bytes
inline constexpr const char* kResultsName = "VL3D_%s_%s.xml";
inline constexpr const char* kBatchResultsName = "Batch_VL3D_%s_%s.xml";
inline constexpr const char* kXmlVersion = "1.0";
inline constexpr const char* kStylesheetLine =
    "<?xml:stylesheet type=\"text/xsl\" href=\"dataresults.xsl\"?>";
inline constexpr const char* kVersionFormat = "Vestrel 3DSound: CPU Utilization test %s";
inline constexpr const char* kVersion = "v 1.0 release";
inline constexpr const char* kDateTimeFormat = "%s, %s";
inline constexpr const char* kExternalWave = "Using external wave file";
inline constexpr const char* kInternalPattern = "Using internal synth file pattern";

// Results file: element names
inline constexpr const char* kTestResults = "TestResults";
inline constexpr const char* kVersionElement = "Version";
inline constexpr const char* kDateTimeElement = "DateTime";
inline constexpr const char* kCpuElement = "CPU";
inline constexpr const char* kWaveElement = "Wave";
inline constexpr const char* kResultsSet = "ResultsSet";
inline constexpr const char* kTestMode = "TestMode";
inline constexpr const char* kDeviceName = "DeviceName";
inline constexpr const char* kBufferCount = "nBuffers";
inline constexpr const char* kSampleRate = "SampleRate";
inline constexpr const char* kResult = "Result";
inline constexpr const char* kData = "Data";

// Results file: messages to the user
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kCannotSave = "Cannot save %s";
// The window's status line after a failed save: the box's text with the reason.
inline constexpr const char* kCannotSaveBecause = "Cannot save %s: %s";
inline constexpr const char* kSaveException = "Exception (I/O) error (SaveResults).";
inline constexpr const char* kExceptionTitle = "Exception error";

// Test mode display texts, in run order
inline constexpr const char* kModeEmpty = "Empty CPU test";
inline constexpr const char* kMode2D = "DirectSound 2D";
inline constexpr const char* kMode3DSoftware = "DirectSound 3D software";
inline constexpr const char* kMode3DHardware = "DirectSound 3D hardware";
inline constexpr const char* kMode3DEax = "DirectSound 3D + EAX";

}  // namespace loadprobe::engine::text
