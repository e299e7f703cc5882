/*
 * Implements the fake sound interfaces and the bookkeeping behind them. Each fake method takes the
 * system's recursive mutex and passes its name and formatted key arguments to call(), which counts
 * the call, records it, and returns a scripted code or throws. Shared state changes only when that
 * code is not a failure. A buffer, its version-8 and 3D views, and the system's buffers() list all
 * share one FakeBufferState, so tests see every value that was set. Every interface holds a
 * reference to the system and to its device spec, so the system must outlive all interfaces it
 * hands out.
 */
#include "support/FakeSoundSystem.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace loadprobe::testing {

namespace {

// snprintf cuts longer results to 255 characters plus the terminator, so very long arguments show
// up shortened in the record.
std::string text(const char* fmt, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

std::string positionText(int id, float x, float y, float z) {
    return text("#%d %g %g %g", id, static_cast<double>(x), static_cast<double>(y),
                static_cast<double>(z));
}

// Every interface counts itself live until released, and records its release.
class FakeObject {
public:
    // The live count goes up when an object is built and down in the destructor, which also
    // records "Release" with this label. That is how liveObjects() reaches zero once every
    // interface is released.
    FakeObject(FakeSoundSystem& system, std::string what)
        : system_(system), what_(std::move(what)) {
        system_.objectCreated();
    }
    ~FakeObject() { system_.objectReleased(what_); }
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

protected:
    FakeSoundSystem& system_;

private:
    std::string what_;
};

class FakePropertySet final : public api::PropertySet, FakeObject {
public:
    FakePropertySet(FakeSoundSystem& system, const FakeDeviceSpec& spec, int id)
        : FakeObject(system, text("PropertySet #%d", id)), spec_(spec) {}

    // The scripted result is consulted first, and a failure returns before support is written.
    // Otherwise the answer comes from eaxAnswers by set name and id, falling back to eaxDefault.
    // For example, after answer("EAX2", 3, kOk, kSupportGet), a query for set EAX2 with id 3
    // yields kSupportGet, while id 4 yields the default get|set.
    api::Result QuerySupport(const sound::Guid& set, uint32_t id, uint32_t& support) override {
        std::lock_guard lock(system_.mutex());
        const std::string setName = system_.nameOf(set);
        const api::Result scripted =
            system_.call("QuerySupport", text("%s %u", setName.c_str(), id));
        if (api::failed(scripted)) return scripted;
        const auto found = spec_.eaxAnswers.find({setName, id});
        const EaxAnswer& answer =
            found != spec_.eaxAnswers.end() ? found->second : spec_.eaxDefault;
        support = answer.support;
        return answer.result;
    }
    // Set takes no lock of its own because call() and nameOf() lock inside. The value is decoded
    // only when dataBytes is exactly 4; any other size is recorded as value=0 along with the real
    // size. The instance pointer is recorded only as 1 or 0.
    api::Result Set(const sound::Guid& set, uint32_t id, const void* instance,
                    uint32_t instanceBytes, const void* data, uint32_t dataBytes) override {
        uint32_t value = 0;
        if (data && dataBytes == sizeof value) std::memcpy(&value, data, sizeof value);
        return system_.call(
            "Set", text("%s %u instance=%d/%u value=%u/%u", system_.nameOf(set).c_str(), id,
                        instance ? 1 : 0, instanceBytes, value, dataBytes));
    }

private:
    // This refers to an element of the system's device deque, which stays put as more devices are
    // added.
    const FakeDeviceSpec& spec_;
};

class FakeListener final : public api::Listener3D, FakeObject {
public:
    explicit FakeListener(FakeSoundSystem& system) : FakeObject(system, "Listener") {}

    api::Result SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                               uint32_t apply) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r =
            system_.call("ListenerSetOrientation",
                         text("%g %g %g %g %g %g apply=%u", fx, fy, fz, tx, ty, tz, apply));
        if (!api::failed(r)) {
            // Listener state is system-wide, so every FakeListener, whichever buffer it came from,
            // writes into the same orientation and position.
            system_.listenerState().orientation = std::array{fx, fy, fz, tx, ty, tz};
        }
        return r;
    }
    api::Result SetPosition(float x, float y, float z, uint32_t apply) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r =
            system_.call("ListenerSetPosition", text("%g %g %g apply=%u", x, y, z, apply));
        if (!api::failed(r)) system_.listenerState().position = sound::Position{x, y, z};
        return r;
    }
};

// Shares the buffer's state and id, so positions and distances set here show up on the same entry
// in buffers().
class FakeBuffer3D final : public api::Buffer3D, FakeObject {
public:
    FakeBuffer3D(FakeSoundSystem& system, const FakeDeviceSpec& spec,
                 std::shared_ptr<FakeBufferState> state)
        : FakeObject(system, text("Buffer3D #%d", state->id)),
          spec_(spec),
          state_(std::move(state)) {}

    api::Result SetMinDistance(float distance, uint32_t apply) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r =
            system_.call("SetMinDistance",
                         text("#%d %g apply=%u", state_->id, static_cast<double>(distance), apply));
        if (!api::failed(r)) state_->minDistance = distance;
        return r;
    }
    api::Result SetPosition(float x, float y, float z, uint32_t apply) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call(
            "SetPosition", positionText(state_->id, x, y, z) + text(" apply=%u", apply));
        if (!api::failed(r)) state_->position = sound::Position{x, y, z};
        return r;
    }
    api::Result QueryPropertySet(std::unique_ptr<api::PropertySet>& out) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("QueryPropertySet", text("Buffer3D #%d", state_->id));
        // The property set takes this buffer's id for its label, so "PropertySet #3" belongs to
        // buffer 3.
        if (!api::failed(r)) out = std::make_unique<FakePropertySet>(system_, spec_, state_->id);
        return r;
    }

private:
    const FakeDeviceSpec& spec_;
    std::shared_ptr<FakeBufferState> state_;
};

class FakeBuffer final : public api::SoundBuffer, FakeObject {
public:
    FakeBuffer(FakeSoundSystem& system, const FakeDeviceSpec& spec,
               std::shared_ptr<FakeBufferState> state, bool version8)
        : FakeObject(system, label(*state, version8)), spec_(spec), state_(std::move(state)) {}

    api::Result SetFormat(const api::WaveFormat& format) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call(
            "SetFormat", text("#%d rate=%u channels=%u bits=%u block=%u avg=%u", state_->id,
                              format.samplesPerSec, format.channels, format.bitsPerSample,
                              format.blockAlign, format.avgBytesPerSec));
        if (!api::failed(r)) state_->format = format;
        return r;
    }
    api::Result SetVolume(int32_t volume) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("SetVolume", text("#%d %d", state_->id, volume));
        if (!api::failed(r)) state_->volume = volume;
        return r;
    }
    api::Result Lock(uint32_t offset, uint32_t bytes, void*& region, uint32_t& regionBytes,
                     uint32_t flags) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call(
            "Lock", text("#%d offset=%u bytes=%u flags=%u", state_->id, offset, bytes, flags));
        if (api::failed(r)) return r;
        // The range check subtracts instead of adding, so offset plus bytes cannot overflow. With
        // 40 bytes of data, offset 32 with 8 bytes passes, but 9 bytes returns kErrInvalidParam.
        // The call has already been counted and recorded by then.
        if (offset > state_->data.size() || bytes > state_->data.size() - offset) {
            return api::kErrInvalidParam;
        }
        // The region points straight into the zero-filled data vector that CreateSoundBuffer
        // sized, so writes through it land in the shared state.
        region = state_->data.data() + offset;
        regionBytes = bytes;
        return r;
    }
    api::Result Unlock(void* region, uint32_t regionBytes) override {
        std::lock_guard lock(system_.mutex());
        (void)region;
        return system_.call("Unlock", text("#%d bytes=%u", state_->id, regionBytes));
    }
    api::Result GetStatus(uint32_t& status) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("GetStatus", text("#%d", state_->id));
        // The status comes only from the playing flag, which Play sets and Stop clears; no other
        // bit is ever reported.
        if (!api::failed(r)) status = state_->playing ? api::kStatusPlaying : 0;
        return r;
    }
    api::Result Play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r =
            system_.call("Play", text("#%d %u %u flags=%u", state_->id, reserved, priority, flags));
        if (!api::failed(r)) {
            state_->playing = true;
            ++state_->plays;
        }
        return r;
    }
    api::Result Stop() override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("Stop", text("#%d", state_->id));
        if (!api::failed(r)) state_->playing = false;
        return r;
    }
    api::Result QueryBuffer8(std::unique_ptr<api::SoundBuffer>& out) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("QueryBuffer8", text("#%d", state_->id));
        // The version-8 view wraps the same state, so it shares id, data and flags with the
        // original. It is still a separate live object with its own "Buffer8 #id" release record.
        if (!api::failed(r)) out = std::make_unique<FakeBuffer>(system_, spec_, state_, true);
        return r;
    }
    api::Result QueryBuffer3D(std::unique_ptr<api::Buffer3D>& out) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("QueryBuffer3D", text("#%d", state_->id));
        if (!api::failed(r)) out = std::make_unique<FakeBuffer3D>(system_, spec_, state_);
        return r;
    }
    api::Result QueryListener(std::unique_ptr<api::Listener3D>& out) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("QueryListener", text("#%d", state_->id));
        if (!api::failed(r)) out = std::make_unique<FakeListener>(system_);
        return r;
    }
    api::Result QueryPropertySet(std::unique_ptr<api::PropertySet>& out) override {
        std::lock_guard lock(system_.mutex());
        const api::Result r = system_.call("QueryPropertySet", text("Buffer #%d", state_->id));
        if (!api::failed(r)) out = std::make_unique<FakePropertySet>(system_, spec_, state_->id);
        return r;
    }

private:
    static std::string label(const FakeBufferState& state, bool version8) {
        if (state.primary) return "Primary";
        return text(version8 ? "Buffer8 #%d" : "Buffer #%d", state.id);
    }

    const FakeDeviceSpec& spec_;
    std::shared_ptr<FakeBufferState> state_;
};

class FakeDevice final : public api::SoundDevice, FakeObject {
public:
    FakeDevice(FakeSoundSystem& system, const FakeDeviceSpec& spec)
        : FakeObject(system, "Device"), spec_(spec) {}

    api::Result GetCaps(sound::DeviceCaps& caps) override {
        std::lock_guard lock(system_.mutex());
        // The recorded size is whatever the caller filled in. On success the whole structure is
        // overwritten with the spec's caps, including dwSize.
        const api::Result r = system_.call("GetCaps", text("size=%u", caps.dwSize));
        if (!api::failed(r)) caps = spec_.caps;
        return r;
    }
    api::Result GetOutputInfo(sound::OutputInfo& info) override {
        std::lock_guard lock(system_.mutex());
        // This returns before call(), so the attempt is neither counted nor recorded, and fail()
        // scripts for GetOutputInfo never take effect on such a device.
        if (!spec_.output) return api::kErrUnsupported;
        const api::Result r = system_.call("GetOutputInfo", {});
        if (!api::failed(r)) info = *spec_.output;
        return r;
    }
    api::Result SetCooperativeLevel(sound::WindowHandle window, uint32_t level) override {
        return system_.call(
            "SetCooperativeLevel",
            text("window=%llu level=%u", static_cast<unsigned long long>(window), level));
    }
    api::Result CreateSoundBuffer(const api::BufferDesc& desc,
                                  std::unique_ptr<api::SoundBuffer>& out) override {
        std::lock_guard lock(system_.mutex());
        // A description without a format is recorded as rate=0.
        const uint32_t rate = desc.format ? desc.format->samplesPerSec : 0;
        const api::Result r =
            system_.call("CreateSoundBuffer",
                         text("size=%u flags=0x%X bytes=%u rate=%u alg=%s", desc.size, desc.flags,
                              desc.bufferBytes, rate, system_.nameOf(desc.algorithm3D).c_str()));
        if (api::failed(r)) return r;
        // newBuffer locks the mutex again, which works because it is recursive. The id is assigned
        // before the flags are known, so ids count every created buffer, primary included.
        std::shared_ptr<FakeBufferState> state = system_.newBuffer();
        state->primary = (desc.flags & api::kPrimaryBuffer) != 0;
        state->flags = desc.flags;
        state->bytes = desc.bufferBytes;
        if (desc.format) state->format = *desc.format;
        state->algorithm3D = desc.algorithm3D;
        // Zero-filling to the requested size gives Lock a real region to hand out. A zero-byte
        // buffer accepts only a zero-byte lock at offset 0.
        state->data.assign(desc.bufferBytes, 0);
        out = std::make_unique<FakeBuffer>(system_, spec_, std::move(state), false);
        return r;
    }
    // Script a lost device with fail("CheckConnection", n, api::kErrBufferLost, true).
    api::Result CheckConnection() override { return system_.call("CheckConnection", ""); }

private:
    const FakeDeviceSpec& spec_;
};

}  // namespace

FakeSoundSystem::~FakeSoundSystem() = default;

// The last GUID byte is the device's position counting from 1, so each of the first 255 devices
// gets a distinct GUID. The returned reference stays valid across later additions because deque
// emplace_back does not move existing elements. The matching entry is appended at the same time,
// so enumeration follows the order of addition.
FakeDeviceSpec& FakeSoundSystem::addDevice(const std::string& description,
                                           const std::string& module,
                                           const sound::DeviceCaps& caps) {
    std::lock_guard lock(mutex_);
    FakeDeviceSpec& spec = devices_.emplace_back();
    spec.guid.bytes[0] = 0xD0;
    spec.guid.bytes[15] = static_cast<uint8_t>(devices_.size());
    spec.description = description;
    spec.module = module;
    spec.caps = caps;
    entries_.push_back({spec.guid, description, module});
    return spec;
}

size_t FakeSoundSystem::deviceCount() const {
    std::lock_guard lock(mutex_);
    return devices_.size();
}

void FakeSoundSystem::addDefaultEntry() {
    std::lock_guard lock(mutex_);
    // An entry without a GUID reaches the Enumerate callback as a null pointer.
    entries_.push_back({std::nullopt, "Primary Sound Driver", ""});
}

sound::DeviceCaps FakeSoundSystem::plainCaps(uint32_t minRate, uint32_t maxRate, uint32_t free3D,
                                             uint32_t freeMixing) {
    sound::DeviceCaps caps;
    caps.dwMinSecondarySampleRate = minRate;
    caps.dwMaxSecondarySampleRate = maxRate;
    caps.dwFreeHw3DAllBuffers = free3D;
    // Static and streaming counts are half and a quarter of the total, rounded down. For example,
    // 64 gives 32 and 16, and 5 gives 2 and 1.
    caps.dwFreeHw3DStaticBuffers = free3D / 2;
    caps.dwFreeHw3DStreamingBuffers = free3D / 4;
    caps.dwFreeHwMixingAllBuffers = freeMixing;
    caps.dwFreeHwMixingStaticBuffers = freeMixing / 2;
    caps.dwFreeHwMixingStreamingBuffers = freeMixing / 4;
    return caps;
}

void FakeSoundSystem::fail(const std::string& call, int nth, api::Result code, bool andLater) {
    std::lock_guard lock(mutex_);
    // Several scripts for one name are kept side by side and tried in insertion order, and the
    // first one matching the call number wins.
    failures_.insert({call, {nth, code, andLater, false}});
}

void FakeSoundSystem::throwAt(const std::string& call, int nth) {
    std::lock_guard lock(mutex_);
    failures_.insert({call, {nth, api::kOk, false, true}});
}

void FakeSoundSystem::keepRecord(bool keep) {
    std::lock_guard lock(mutex_);
    keepRecord_ = keep;
}

api::Result FakeSoundSystem::call(const std::string& name, const std::string& args) {
    std::lock_guard lock(mutex_);
    // The number is taken before any failure check and counts_ always grows, so count() includes
    // failed and throwing calls even when the record is off.
    const int nth = ++counts_[name];
    if (keepRecord_) calls_.push_back({name, args});
    const auto [first, last] = failures_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        const Failure& f = it->second;
        // A script matches its exact call number, or any later one when andLater is set. For
        // example, fail("Play", 2, code, true) lets the first Play succeed and fails the second,
        // third and so on.
        if (nth != f.nth && !(f.andLater && nth > f.nth)) continue;
        // The call is recorded before the throw, so it still appears in calls().
        if (f.throws) throw std::runtime_error("scripted failure of " + name);
        return f.code;
    }
    return api::kOk;
}

std::vector<FakeCall> FakeSoundSystem::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeSoundSystem::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const FakeCall& c : calls_) out.push_back(c.name);
    return out;
}

std::vector<std::string> FakeSoundSystem::argsOf(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const FakeCall& c : calls_) {
        if (c.name == name) out.push_back(c.args);
    }
    return out;
}

int FakeSoundSystem::count(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // The transparent comparator lets the string_view be looked up without building a string. A
    // name never called gives 0.
    const auto found = counts_.find(name);
    return found == counts_.end() ? 0 : found->second;
}

std::vector<std::shared_ptr<const FakeBufferState>> FakeSoundSystem::buffers() const {
    std::lock_guard lock(mutex_);
    // Handing out const pointers to the same states means tests read live values, including
    // changes made after this call, but cannot alter them.
    return {buffers_.begin(), buffers_.end()};
}

FakeListenerState FakeSoundSystem::listener() const {
    std::lock_guard lock(mutex_);
    // A copy, so later listener calls do not change what the test already holds.
    return listener_;
}

int FakeSoundSystem::liveObjects() const {
    std::lock_guard lock(mutex_);
    return live_;
}

std::shared_ptr<FakeBufferState> FakeSoundSystem::newBuffer() {
    std::lock_guard lock(mutex_);
    auto state = std::make_shared<FakeBufferState>();
    state->id = static_cast<int>(buffers_.size()) + 1;
    buffers_.push_back(state);
    return state;
}

void FakeSoundSystem::objectCreated() {
    std::lock_guard lock(mutex_);
    ++live_;
}

void FakeSoundSystem::objectReleased(const std::string& what) {
    std::lock_guard lock(mutex_);
    // The live count always drops, but the "Release" entry is written only while the record is
    // kept.
    --live_;
    if (keepRecord_) calls_.push_back({"Release", what});
}

std::string FakeSoundSystem::nameOf(const sound::Guid& guid) const {
    static const std::pair<sound::Guid, const char*> known[] = {
        {api::kNullGuid, "null"},         {api::kAlgorithmFullHrtf, "hrtf"},
        {api::kEax1Reverb, "EAX1"},       {api::kEax2Listener, "EAX2"},
        {api::kEax3Listener, "EAX3"},     {api::kEax4Context, "EAX4Context"},
        {api::kEax4Slot0, "EAX4Slot0"},   {api::kEax4Slot1, "EAX4Slot1"},
        {api::kEax4Slot2, "EAX4Slot2"},   {api::kEax4Slot3, "EAX4Slot3"},
        {api::kEax4Source, "EAX4Source"},
    };
    // The static table needs no lock. Device GUIDs are named by index from 0, so the first device
    // added prints as "device0" even though its last GUID byte is 1.
    for (const auto& [g, name] : known) {
        if (g == guid) return name;
    }
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].guid == guid) return text("device%zu", i);
    }
    return "unknown";
}

api::Result FakeSoundSystem::Enumerate(const EnumerateCallback& callback) {
    // The call is scripted before the walk, yet the walk always runs, so a scripted failure still
    // delivers the entries to the callback.
    const api::Result scripted = call("Enumerate", "");
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // Working from a copy means the callback runs without holding the mutex and is not
        // disturbed if entries are added meanwhile. A callback returning false ends the walk
        // early.
        entries = entries_;
    }
    for (const Entry& e : entries) {
        const sound::Guid* guid = e.guid ? &*e.guid : nullptr;
        if (!callback(guid, e.description.c_str(), e.module.c_str())) break;
    }
    return scripted;
}

api::Result FakeSoundSystem::Create(const sound::Guid* guid,
                                    std::unique_ptr<api::SoundDevice>& out) {
    std::lock_guard lock(mutex_);
    const api::Result scripted = call("Create", guid ? nameOf(*guid) : "null");
    // A scripted failure returns before any device is looked up, so no interface is created.
    if (api::failed(scripted)) return scripted;
    const FakeDeviceSpec* spec = nullptr;
    for (const FakeDeviceSpec& d : devices_) {
        // A null GUID picks the first device added. If no device matches, kErrNoDriver is
        // returned, though the call already counted as a success in the record.
        if (!guid || d.guid == *guid) {
            spec = &d;
            break;
        }
    }
    if (!spec) return api::kErrNoDriver;
    out = std::make_unique<FakeDevice>(*this, *spec);
    return scripted;
}

}  // namespace loadprobe::testing
