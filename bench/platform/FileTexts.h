#pragma once

// The texts of the file writes' own failures, where the system's text for the error number
// would not say what happened.

namespace loadprobe::platform::text {

// A pipe or FIFO whose reader took nothing for the whole wait (ETIMEDOUT).
inline constexpr const char* kReaderStoppedReading =
    "The reader stopped reading: nothing was taken for 5 seconds";
// A stop signal came while a write waited for the reader (ECANCELED).
inline constexpr const char* kStoppedWaitingForReader = "Stopped while waiting for the reader";

}  // namespace loadprobe::platform::text
