/*
 * Shared helpers for the OpenAL backend tests. A test picks a SourceKind, whose flags and 3D
 * algorithm sourceDesc copies into a buffer description. RendererTest::source creates that buffer
 * on the renderer opened in SetUp, and fill locks it to load the bytes from toneBytes.
 * RendererTest::primary makes the primary buffer and gives it a 16-bit stereo format at the
 * requested rate.
 */
#pragma once

// Shared pieces of the OpenAL backend tests: descriptions of the layer's buffers, a test tone
// and a fixture with an open software renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "sound/api/SoundApi.h"
#include "sound/openal/OpenAlDevice.h"

namespace loadprobe::sound::openal::test {

namespace api = loadprobe::sound::api;

// The source kinds the device layer creates, by their buffer flags and 3D algorithm.
struct SourceKind {
    const char* name;
    uint32_t flags;
    Guid algorithm;
};
inline const SourceKind kFlat{"2D", 0x48080, api::kNullGuid};
inline const SourceKind kSoftware3D{"3D software", 0x8098, api::kAlgorithmFullHrtf};
inline const SourceKind kDeferred3D{"3D deferred", 0x48090, api::kAlgorithmFullHrtf};
inline const SourceKind kHardware3D{"3D hardware", 0x8094, api::kAlgorithmFullHrtf};

using api::pcmFormat;

inline api::BufferDesc sourceDesc(const SourceKind& kind, const api::WaveFormat& format,
                                  uint32_t bytes) {
    api::BufferDesc d;
    d.flags = kind.flags;
    d.bufferBytes = bytes;
    // The description keeps only the address of format, so the caller's WaveFormat must outlive
    // the CreateSoundBuffer call, as the local in source() does.
    d.format = &format;
    d.algorithm3D = kind.algorithm;
    return d;
}

// 16-bit mono sine of the given length in bytes.
inline std::vector<uint8_t> toneBytes(uint32_t bytes, uint32_t rate, double hz = 440.0) {
    std::vector<uint8_t> out(bytes);
    // Stops one short of an odd length, so the last byte stays zero: with bytes = 5, samples land
    // at 0 and 2, and byte 4 is untouched.
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        const auto s = static_cast<int16_t>(
            8000.0 * std::sin(2.0 * std::numbers::pi * hz * (i / 2) / static_cast<double>(rate)));
        // Low byte first, then high byte.
        out[i] = static_cast<uint8_t>(s & 0xFF);
        out[i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    return out;
}

// Locks the whole buffer, copies data in and unlocks.
inline api::Result fill(api::SoundBuffer& buffer, const std::vector<uint8_t>& data) {
    void* region = nullptr;
    uint32_t regionBytes = 0;
    const auto bytes = static_cast<uint32_t>(data.size());
    if (const api::Result r = buffer.Lock(0, bytes, region, regionBytes, 0); r != api::kOk) {
        return r;
    }
    // Copies as many bytes as Lock reports for the region.
    std::copy_n(data.begin(), regionBytes, static_cast<uint8_t*>(region));
    return buffer.Unlock(region, regionBytes);
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openSoftwareRenderer(device_), api::kOk);
        // A failed ASSERT here ends SetUp, and the test body does not run.
        renderer_ = dynamic_cast<OpenAlDevice*>(device_.get());
        ASSERT_NE(renderer_, nullptr);
    }

    std::unique_ptr<api::SoundBuffer> primary(uint32_t flags, uint32_t rate) {
        api::BufferDesc d;
        d.flags = flags;
        std::unique_ptr<api::SoundBuffer> buffer;
        EXPECT_EQ(device_->CreateSoundBuffer(d, buffer), api::kOk);
        // A failed creation is only recorded by EXPECT, so callers get a null pointer and must
        // check it.
        if (buffer) {
            EXPECT_EQ(buffer->SetFormat(pcmFormat(rate, 16, 2)), api::kOk);
        }
        return buffer;
    }

    std::unique_ptr<api::SoundBuffer> source(const SourceKind& kind, uint32_t rate = 22050,
                                             uint32_t bytes = 8820) {
        const api::WaveFormat format = pcmFormat(rate);
        std::unique_ptr<api::SoundBuffer> buffer;
        EXPECT_EQ(device_->CreateSoundBuffer(sourceDesc(kind, format, bytes), buffer), api::kOk);
        return buffer;
    }

    std::unique_ptr<api::SoundDevice> device_;
    OpenAlDevice* renderer_ = nullptr;
};

}  // namespace loadprobe::sound::openal::test
