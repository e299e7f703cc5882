#pragma once

// The program's one sound engine object: the device list, the device opened for one test
// mode with its primary buffer, 3D listener and EAX objects, the 128 source slots, the test
// signal, and the motion the motion thread applies while the sources play.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Host.h"
#include "platform/TextLog.h"
#include "signal/WaveFile.h"
#include "sound/DeviceList.h"
#include "sound/EaxSupport.h"
#include "sound/ModeDevice.h"
#include "sound/SoundMode.h"
#include "sound/SourceBuffer.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::sound {

inline constexpr int32_t kSourceVolume = -1000;  // hundredths of a decibel: -10 dB
inline constexpr float kSourceMinDistance = 0.5f;
inline constexpr uint32_t kStopWaitMs = 50;
// Each source holds its signal twice while it lives: the block its lock hands out and the
// copy the sound engine plays from.
inline constexpr uint64_t kSignalCopiesPerSource = 2;

class TestDevice final : public ModeDevice {
public:
    using Sleep = std::function<void(uint32_t ms)>;
    // Bytes of memory the system can still give the program; 0 when unknown.
    using AvailableMemory = std::function<uint64_t()>;

    // Enumerates the devices, builds the synth pattern and loads the test wave file if there
    // is one. sleep waits the given time (a real sleep when empty). availableMemory bounds
    // what a set of sources may take (no bound when empty).
    TestDevice(api::SoundSystem& system, platform::TextLog& log, platform::Host& host,
               Sleep sleep = {}, AvailableMemory availableMemory = {});
    ~TestDevice() override;
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    const DeviceList& devices() const override { return devices_; }
    int32_t currentDevice() const override { return currentDevice_; }
    // The window's selection; any value is accepted, one that names no device is never read.
    void setCurrentDevice(int32_t index) { currentDevice_ = index; }

    // mode is a SoundMode number; kind, below, a SoundMode number or kKindTransferHardware.
    int32_t PrepareDevice(WindowHandle window, int32_t device, int32_t sampleRate,
                          int32_t mode) override;
    // Safe at any time, also twice or when nothing was opened.
    void ReleaseDevice() override;
    // End of the program: frees the test signal and closes the device.
    void Done();

    // The signal CreateSources would give its sources: the loaded wave when it is asked for
    // and there is one, else the synth pattern. What a run played, for its results file.
    bool playsExternalWave(bool useExternalWave) const { return useExternalWave && wave_.loaded; }

    void ResetSlots();
    int32_t CreateSource(uint32_t slot, uint32_t bytes, const uint8_t* data, uint32_t rate,
                         int32_t kind);
    // Fails, with one log line and before any source exists, when the sources would need
    // more memory than the system has available.
    int32_t CreateSources(uint32_t count, int32_t sampleRate, int32_t kind,
                          bool useExternalWave) override;
    int32_t PlayAll() override;
    int32_t StopAll() override;
    api::Result CheckConnection() override;
    void ReleaseSource(uint32_t slot);

    // One motion step, from the motion thread; each never overlaps the operations above
    // that create or release what it touches.
    void MoveListener();
    void MoveSources();

    bool playing() const { return playing_.load(); }
    uint32_t sourceCount() const { return sourceCount_; }
    int32_t sourceMode() const { return sourceMode_; }
    const SourceBuffer& source(size_t slot) const { return sources_.at(slot); }
    const DeviceCaps& caps() const { return caps_; }
    // The open device's output as it answered once its format was set.
    const OutputInfo& output() const { return output_; }
    const signal::WaveData& wave() const { return wave_; }
    const std::vector<uint8_t>& pattern() const { return pattern_; }
    // A device object is open (after a preparation that got that far).
    bool deviceOpen() const { return device_ != nullptr; }
    bool eaxAvailable() const { return eax_.hasPropertySet(); }

private:
    struct Signal {
        uint32_t bytes;
        const uint8_t* data;
        uint32_t rate;
    };

    bool failed(api::Result result, const char* label);
    bool openDevice(const DeviceInfo& info, WindowHandle window, int32_t index, uint32_t rate,
                    int32_t mode);
    uint32_t mixingRate(uint32_t asked);
    void logCaps();
    void createEaxObjects();
    uint32_t clampToCurrentDevice(uint32_t rate) const;
    Signal signalFor(int32_t sampleRate, bool useExternalWave) const;
    bool memoryAllows(uint32_t count, const Signal& signal);
    int32_t createSourceLocked(uint32_t slot, uint32_t bytes, const uint8_t* data, uint32_t rate,
                               int32_t kind);
    void releaseSourceLocked(SourceBuffer& slot);
    void resetSlotsLocked();

    api::SoundSystem& system_;
    platform::TextLog& log_;
    platform::Host& host_;
    Sleep sleep_;
    AvailableMemory availableMemory_;

    DeviceList devices_;
    DeviceCaps caps_;
    OutputInfo output_;
    std::unique_ptr<api::SoundDevice> device_;
    std::unique_ptr<api::SoundBuffer> primary_;
    std::unique_ptr<api::Listener3D> listener_;
    std::unique_ptr<api::PropertySet> eaxPropertySet_;
    std::unique_ptr<api::SoundBuffer> eaxProbeBuffer_;
    std::array<SourceBuffer, kSourceSlots> sources_;
    WindowHandle window_ = 0;
    EaxSupport eax_;
    std::atomic<bool> playing_{false};
    int32_t currentDevice_ = 0;
    std::vector<uint8_t> pattern_;
    uint32_t sourceCount_ = 0;
    int32_t sourceMode_ = 0;
    signal::WaveData wave_;

    // Held by a motion step and by every operation that writes what a step reads (the
    // listener, the slots' 3D interfaces, the source count and kind), so that nothing is
    // released under a step.
    mutable std::mutex motionMutex_;
};

}  // namespace loadprobe::sound
