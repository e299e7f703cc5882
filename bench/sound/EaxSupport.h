#pragma once

// Which EAX generations a device answers, asked through a property set it does not own, and
// the one EAX setting the benchmark makes: the EAX 2 listener environment.

#include <cstdint>

#include "sound/api/SoundApi.h"

namespace loadprobe::sound {

// The small buffer that only exists to reach a device's property set: static, 3D, 40 bytes of
// 8-bit mono at 8000 Hz. Never filled or played.
inline constexpr api::WaveFormat kEaxProbeFormat{api::kFormatPcm, 1, 8000, 8000, 1, 8, 0};
inline constexpr api::BufferDesc kEaxProbeBufferDesc{
    36, api::kStatic | api::kCtrl3D, 40, 0, &kEaxProbeFormat, api::kNullGuid};

inline constexpr uint32_t kEaxEnvironmentPsychotic = 25;

class EaxSupport {
public:
    explicit EaxSupport(api::PropertySet* propertySet = nullptr) : propertySet_(propertySet) {}

    // Each probe answers false at the first property id that does not pass, and false when
    // there is no property set.
    bool ProbeEax1();
    bool ProbeEax2();
    bool ProbeEax3();
    bool ProbeEax4();
    // Sets the EAX 2 listener environment; the result is of no use to anyone. Nothing
    // without a property set.
    void SetEnvironment(uint32_t value);

    bool hasPropertySet() const { return propertySet_ != nullptr; }

private:
    bool passes(const Guid& set, uint32_t id);
    template <size_t N>
    bool allPass(const Guid& set, const uint32_t (&ids)[N]);

    api::PropertySet* propertySet_;
};

}  // namespace loadprobe::sound
