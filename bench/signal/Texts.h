#pragma once

// Every fixed text of the test signal: the wave file's name, the reader's console lines, the
// load's run log lines and its message boxes. Used verbatim.

namespace loadprobe::signal::text {

inline constexpr const char* kTestWaveFile = "vestreltestfile.wav";

// Wave file reader, console lines (the window prints them on standard output)
inline constexpr const char* kCannotFindFile = "Cannot find file %s\n";
inline constexpr const char* kCannotReadFile = "Cannot read file!\n";
inline constexpr const char* kBadWaveFormat = "Bad Wave Format!\n";
inline constexpr const char* kBadRiffFormat = "Bad Riff Format!\n";
inline constexpr const char* kReadResult = "hResult is %d";
inline constexpr const char* kReadFailed = "Failed to read audio data\n";

// Wave file reader, message box
inline constexpr const char* kBadFormatInWave = "Bad Format in Wave file!";
inline constexpr const char* kWaveLoadTitle = "WaveLoad";

// Wave load, run log
inline constexpr const char* kAttemptLoad = "LOAD: Attempt load wave file %s\n";
inline constexpr const char* kLoadingHeader = "LOAD: Loading wave header \n";
inline constexpr const char* kFileNotFound = "ERROR: File %s not found or I/O error \n";
inline constexpr const char* kStereoLogLine = "ERROR: Stereo files are not supported \n";
inline constexpr const char* kLoadingData = "LOAD: Loading wave data %d bytes\n";

// Wave load, message boxes
inline constexpr const char* kErrorTitle = "Error...";
inline constexpr const char* kStereoNotSupported = "ERROR: Stereo files are not supported";
inline constexpr const char* kCompressedNotSupported = "Sorry, compressed files are not supported.";
inline constexpr const char* kSixteenBitOnly = "Sorry, 16 bit data only";
inline constexpr const char* kLoadFatalError = "Load Wave fatal error (exception)";

}  // namespace loadprobe::signal::text
