#pragma once

// A scriptable stand-in for the whole sound interface: chosen devices with their
// capabilities and EAX answers, any call failing with any code (or throwing) at its Nth use,
// and a record of the calls made with their key arguments. Safe to call from several threads.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sound/SourceBuffer.h"
#include "sound/api/SoundApi.h"

namespace loadprobe::testing {

namespace api = sound::api;

struct FakeCall {
    std::string name;  // the interface method, e.g. "CreateSoundBuffer", "QuerySupport"
    std::string args;  // its key arguments, e.g. "#3 flags=0x48090 bytes=40 rate=8000 alg=hrtf"
};

struct EaxAnswer {
    api::Result result = api::kOk;
    uint32_t support = api::kSupportGet | api::kSupportSet;
};

struct FakeDeviceSpec {
    sound::Guid guid;
    std::string description;
    std::string module;
    sound::DeviceCaps caps;
    EaxAnswer eaxDefault;  // for every property set and id without an answer of its own
    std::map<std::pair<std::string, uint32_t>, EaxAnswer> eaxAnswers;  // by set name and id
    // What GetOutputInfo answers (a call recorded as "GetOutputInfo"); without it the device
    // cannot tell, as the interface's default, and nothing is recorded.
    std::optional<sound::OutputInfo> output;

    // Answers QuerySupport for one id of a set ("EAX1", "EAX2", "EAX3", "EAX4Context", ...).
    FakeDeviceSpec& answer(const std::string& set, uint32_t id, api::Result result,
                           uint32_t support) {
        eaxAnswers[{set, id}] = {result, support};
        return *this;
    }
};

// A created buffer as the fake holds it: the primary, a source or a probe buffer.
struct FakeBufferState {
    int id = 0;
    bool primary = false;
    uint32_t flags = 0;
    uint32_t bytes = 0;
    std::optional<api::WaveFormat> format;  // as created, or as set on the primary
    sound::Guid algorithm3D;
    std::vector<uint8_t> data;
    bool playing = false;
    int plays = 0;
    std::optional<int32_t> volume;
    std::optional<float> minDistance;
    std::optional<sound::Position> position;
};

struct FakeListenerState {
    std::optional<std::array<float, 6>> orientation;  // front, top
    std::optional<sound::Position> position;
};

class FakeSoundSystem : public api::SoundSystem {
public:
    FakeSoundSystem() = default;
    ~FakeSoundSystem() override;
    FakeSoundSystem(const FakeSoundSystem&) = delete;
    FakeSoundSystem& operator=(const FakeSoundSystem&) = delete;

    static sound::DeviceCaps plainCaps(uint32_t minRate = 100, uint32_t maxRate = 200000,
                                       uint32_t free3D = 64, uint32_t freeMixing = 64);
    // Devices, walked in the order added. Caps default to a plain device: rates 100..200000,
    // 64 free mixing and 64 free 3D buffers.
    FakeDeviceSpec& addDevice(const std::string& description, const std::string& module = "fake.so",
                              const sound::DeviceCaps& caps = plainCaps());
    size_t deviceCount() const;
    // The system's default entry (null GUID) at this point of the walk.
    void addDefaultEntry();

    // The nth call (from 1) of the named method answers code; with andLater every one after.
    void fail(const std::string& call, int nth, api::Result code, bool andLater = false);
    // The nth call of the named method throws.
    void throwAt(const std::string& call, int nth);
    // Calls are always counted; the full record can be turned off for long runs.
    void keepRecord(bool keep);

    std::vector<FakeCall> calls() const;
    std::vector<std::string> names() const;
    std::vector<std::string> argsOf(std::string_view name) const;
    int count(std::string_view name) const;
    // Every buffer created, in creation order (ids from 1).
    std::vector<std::shared_ptr<const FakeBufferState>> buffers() const;
    FakeListenerState listener() const;
    // Interfaces handed out and not yet released.
    int liveObjects() const;

    api::Result Enumerate(const EnumerateCallback& callback) override;
    api::Result Create(const sound::Guid* guid, std::unique_ptr<api::SoundDevice>& out) override;

    // Used by the fake's interfaces.
    api::Result call(const std::string& name, const std::string& args);
    std::recursive_mutex& mutex() const { return mutex_; }
    std::shared_ptr<FakeBufferState> newBuffer();
    FakeListenerState& listenerState() { return listener_; }
    void objectCreated();
    void objectReleased(const std::string& what);
    std::string nameOf(const sound::Guid& guid) const;

private:
    struct Entry {
        std::optional<sound::Guid> guid;
        std::string description;
        std::string module;
    };
    struct Failure {
        int nth;
        api::Result code;
        bool andLater;
        bool throws;
    };

    mutable std::recursive_mutex mutex_;
    std::deque<FakeDeviceSpec> devices_;
    std::vector<Entry> entries_;
    std::multimap<std::string, Failure> failures_;
    std::map<std::string, int, std::less<>> counts_;
    std::vector<FakeCall> calls_;
    bool keepRecord_ = true;
    std::vector<std::shared_ptr<FakeBufferState>> buffers_;
    FakeListenerState listener_;
    int live_ = 0;
};

}  // namespace loadprobe::testing
