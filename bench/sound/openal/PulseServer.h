#pragma once

// What the PulseAudio server of the session (PulseAudio itself, or PipeWire's PulseAudio
// server) says about itself and its sinks, asked through its client library. Asking opens one
// client connection and no stream: no output wakes up for it.

#include <string>
#include <vector>

namespace loadprobe::sound::openal {

struct PulseSink {
    std::string name;         // the server's name for it, e.g. "alsa_output.pci-0000_00_1f.3"
    std::string description;  // what a user sees
};

struct PulseServerState {
    bool answered = false;   // a server took the connection and answered every question
    std::string serverName;  // "pulseaudio", or "PulseAudio (on PipeWire 0.3.65)"
    std::string defaultSink;
    std::vector<PulseSink> sinks;  // in the server's order (by index)
};

// Asks the server the client library finds (PULSE_SERVER, the runtime folder, the system-wide
// socket); never starts one. A server that does not answer within a second counts as absent.
PulseServerState queryPulseServer();

// PipeWire's PulseAudio server names itself "PulseAudio (on PipeWire x.y.z)".
bool isPipeWireServer(const std::string& serverName);

// A sink as OpenAL Soft's pulse backend names it, with the sink it plays into.
struct NamedSink {
    std::string displayName;
    std::string sinkName;
};

// OpenAL Soft 1.19.1 lists the sink a stream lands on when it names none (`firstSink`: the
// server's default, or PULSE_SINK) first, then every other sink in the server's order, each by
// its description; a description already given to an earlier sink gets " #2", " #3", ... (the
// first such number no earlier entry has). Its playback devices are opened by these names.
std::vector<NamedSink> openAlSinkNames(const std::vector<PulseSink>& sinks,
                                       const std::string& firstSink);

}  // namespace loadprobe::sound::openal
