#pragma once

// The plain-text report of a device's capabilities, with a measured transfer speed.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace loadprobe::app {

class Program;

// Speed of creating and filling 32 sources on the device, in MiB per second; empty when the
// measurement cannot run.
std::optional<float> MeasureTransferRate(Program& program, int32_t device);

// The transfer speed for an elapsed time: the size of one source buffer (0.25 MiB) over the
// time. A time below the stopwatch's 1 ms resolution counts as 1 ms.
float transferRateFor(uint64_t elapsedMs);

struct SavedReport {
    bool written = false;
    std::string failure;  // why not, in one line: "Cannot save <file>: <reason>"; empty when
                          // the current device is not listed
};

// Replaces file with the report of the program's current device, as one step: a report that
// cannot be written whole leaves the file as it was. The closing beep sounds once it is written.
SavedReport writeDeviceReport(Program& program, const std::string& file);

// The report's bytes, as writeDeviceReport writes them; nothing when the current device is not
// listed.
std::optional<std::string> deviceReportBytes(Program& program);

// The report onto a stream (the program's own standard output), where no file is replaced:
// whether the stream took it is the stream's to say.
SavedReport printDeviceReport(Program& program, std::ostream& stream);

}  // namespace loadprobe::app
