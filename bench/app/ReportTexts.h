/*
 * Format strings and fixed texts of the device report. They are filled by printf-style format
 * calls and listed in the order deviceReportBytes appends them.
 */
#pragma once

// The device report's pieces, in file order.

namespace loadprobe::app::text {

inline constexpr const char* kDevice = "Device: %s\n\n";
inline constexpr const char* kFeatures = "Features:\n";
// OpenAL Soft mixes every source itself and cannot tell what the sound hardware would do.
inline constexpr const char* k3DYes = "DirectSound 3D Hardware: unknown (mixed by OpenAL Soft)\n";
// Chosen when buffers3d is 2 or less; the Yes text above is chosen when it is more than 2.
inline constexpr const char* k3DNo = "Device has not enough hardware 3D buffers\n";
inline constexpr const char* k2DYes = "DirectSound 2D Hardware: unknown (mixed by OpenAL Soft)\n";
// The 2D pair follows the same rule, applied to buffers.
inline constexpr const char* k2DNo = "Device has not enough hardware 2D buffers\n";
inline constexpr const char* kEax1Yes = "EAX 1: Available \n";
inline constexpr const char* kEax1No = "EAX1: N/A\n";
inline constexpr const char* kEax2Yes = "EAX 2: Available \n";
inline constexpr const char* kEax2No = "EAX2: N/A\n";
inline constexpr const char* kEax3Yes = "EAX 3: Available \n";
inline constexpr const char* kEax3No = "EAX3: N/A\n";
inline constexpr const char* kEax4Yes = "EAX 4 Advanced HD: Available\n";
inline constexpr const char* kEax4No = "EAX4 Advanced HD: N/A\n";
inline constexpr const char* kOutput = "\n\nOutput:\n";
inline constexpr const char* kBackend = "  Backend %s \n";
inline constexpr const char* kMixingRate = "  Mixing rate %u Hz \n";
inline constexpr const char* kPeriod = "  Period %u frames \n";
inline constexpr const char* kSources = "  Sources %u \n";
// Takes a name, either one of the Name texts below or a caps field's name, giving for example "
// Period unknown ".
inline constexpr const char* kUnknownLine = "  %s unknown \n";
inline constexpr const char* kMixingRateName = "Mixing rate";
inline constexpr const char* kPeriodName = "Period";
inline constexpr const char* kSourcesName = "Sources";
inline constexpr const char* kBackendName = "Backend";
inline constexpr const char* kRates = "\n\nRates:\n";
inline constexpr const char* kFreeStats = "\n\nFree buffers stats:\n";
inline constexpr const char* kMaxStats = "\n\nMax buffers stats:\n";
inline constexpr const char* kMiscStats = "\n\nMisc stats:\n";
// The name and value of one caps field; the value arrives cast to int.
inline constexpr const char* kCapsLine = "  %s %d \n";
// The %s receives kHardware or kSoftware, and the figure is in MiB per second with three decimals.
inline constexpr const char* kSpeed = "\n\nAudio transfer speed (%s): %3.3f Mb/sec.\n";
inline constexpr const char* kHardware = "hardware";
inline constexpr const char* kSoftware = "software";
// Replaces the speed line when the measurement gives no result.
inline constexpr const char* kSpeedError = "\n\nError getting transfer rate\n";
inline constexpr const char* kDefaultName = "%s.txt";
inline constexpr const char* kFallbackName = "Device_%d_log.txt";
inline constexpr const char* kDialogTitle = "Save Device log";
inline constexpr const char* kDialogFilterText = "Plain text files [*.txt]";
inline constexpr const char* kDialogFilter = "*.txt";
// Logged with the source count of 32 before creation starts; the releasing line is logged after
// timing stops.
inline constexpr const char* kCreatingBuffers = "Transfer: Attempting to create %d buffers\n";
inline constexpr const char* kReleasingBuffers = "Transfer: Attempting to release %d buffers\n";

}  // namespace loadprobe::app::text
