#pragma once

// Every fixed text of the sound device layer: run log lines, formats and failure labels.
// Used verbatim.

namespace loadprobe::sound::text {

// Failure reports
inline constexpr const char* kErrorLine = "DirectSound error: %s %s: %Xh\n";
inline constexpr const char* kUnknownError = "Unknown error";

// Failure labels (two end in a blank on purpose: the line then shows two blanks)
inline constexpr const char* kLabelEnumerate = "DirectSoundEnumerate";
inline constexpr const char* kLabelEnumerateCreate = "EnumerateDirectSoundCreate";
inline constexpr const char* kLabelEnumerateCaps = "EnumeratingCaps";
inline constexpr const char* kLabelCreateDummy = "CreateDummy";
inline constexpr const char* kLabelQueryPropertySet = "QueryInteface:IID_IKsPropertySet";
inline constexpr const char* kLabelCreate = "DirectSoundCreate";
inline constexpr const char* kLabelCaps = "Caps";
inline constexpr const char* kLabelCooperativeLevel = "Cooperative Level";
inline constexpr const char* kLabelCreatePrimary = "Create Primary buffer attempt";
inline constexpr const char* kLabelPrimarySetFormat = "Primary SetFormat";
inline constexpr const char* kLabelQueryListener = "QueryInterface Listener 3D";
inline constexpr const char* kLabelCreateSoundBuffer = "CreateSoundBuffer ";
inline constexpr const char* kLabelQueryBuffer8 = "Query IID_IDirectSoundBuffer8";
inline constexpr const char* kLabelQueryBuffer3D = "Query IID_IDirectSound3DBuffer8";
inline constexpr const char* kLabelLock = "Lock";
inline constexpr const char* kLabelUnlock = "UnLock";
inline constexpr const char* kLabelSetMinDistance = "SetMinDistance";
inline constexpr const char* kLabelSetPosition = "SetPosition";
inline constexpr const char* kLabelPlay = "Play ";

// Device enumeration
inline constexpr const char* kEnumerating = "Enumerating:\n";
inline constexpr const char* kEnumerationException = "Exception during Enumeration process";
inline constexpr const char* kEnumerateOk = "DirectSoundEnumerate: Ok\n\n";
inline constexpr const char* kDeviceNumber = "Device%d: ";
inline constexpr const char* kDisplayName = "%s (%s)";
inline constexpr const char* kDeviceSummary = "  buffers: %d, buffers3d %d, haveEAX2: %d";
inline constexpr const char* kLineEnd = "\n";

// Device preparation
inline constexpr const char* kAttemptDevice = "\n\nAttempt Device:%d %s (%d) ";
inline constexpr const char* kModeWords[] = {" use2D", " use3DSW", " use3DHW", " useEAX"};
inline constexpr const char* kRateIsZero = "ERROR: Device Rate is 0\n";
inline constexpr const char* kFixedRate = "Fixed rate: %d Hz\n";
inline constexpr const char* kNoEax2 = "Device has no EAX2 support\n";
inline constexpr const char* kDirectSoundCreate = "DirectSoundCreate\n";
inline constexpr const char* kCapsHeader = " DSCAPS:\n";
inline constexpr const char* kCapsFree3DAll = "  dwFreeHw3DAllBuffers %d \n";
inline constexpr const char* kCapsFree3DStatic = "  dwFreeHw3DStaticBuffers %d \n";
inline constexpr const char* kCapsFree3DStreaming = "  dwFreeHw3DStreamingBuffers %d \n";
inline constexpr const char* kCapsFreeMixingAll = "  dwFreeHwMixingAllBuffers %d \n";
inline constexpr const char* kCapsFreeMixingStatic = "  dwFreeHwMixingStaticBuffers %d \n";
inline constexpr const char* kCapsFreeMixingStreaming = "  dwFreeHwMixingStreamingBuffers %d \n";
inline constexpr const char* kCreatePrimary = " CreatePrimaryBuffer attempt\n";
inline constexpr const char* kPrimaryFormatOk = " Primary SetFormat() Ok\n";
inline constexpr const char* kCreateListener = " Create Listener3D()\n";
inline constexpr const char* kCreateDummy = "Create dummy buffer\n";
inline constexpr const char* kCreateEax2 = "Create EAX2 object\n";
// Our own: a device index that names no listed device (the list may be empty).
inline constexpr const char* kNoSuchDevice = "ERROR: Device %d is not in the device list\n";
inline constexpr const char* kDone = "Done()\n";
// Our own: the user let a run measure an output that mixes faster than real time.
inline constexpr const char* kClocklessAllowed =
    "Clockless output allowed: it mixes %.1f times faster than real time\n";

// Source creation. Our own: the sources would need more memory than the system has.
inline constexpr const char* kNotEnoughMemory =
    "ERROR: %d sources need %llu MB of memory, %llu MB available\n";

}  // namespace loadprobe::sound::text
