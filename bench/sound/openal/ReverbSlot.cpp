/*
 * Drives a device's reverb through OpenAL's EFX calls. supported probes with a throwaway effect.
 * load makes the effect and slot on first use, writes every EAX reverb property and reattaches the
 * effect. feed routes a source's send 0 to the slot, and release deletes both objects. Each check
 * clears earlier errors with alGetError first, so takeAlError sees only the errors of its own
 * calls.
 */
#include "sound/openal/ReverbSlot.h"

#include "sound/openal/AlError.h"

namespace loadprobe::sound::openal {

namespace {

void setReverb(ALuint effect, const EFXEAXREVERBPROPERTIES& r) {
    alEffectf(effect, AL_EAXREVERB_DENSITY, r.flDensity);
    alEffectf(effect, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
    alEffectf(effect, AL_EAXREVERB_GAIN, r.flGain);
    alEffectf(effect, AL_EAXREVERB_GAINHF, r.flGainHF);
    alEffectf(effect, AL_EAXREVERB_GAINLF, r.flGainLF);
    alEffectf(effect, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
    alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    alEffectf(effect, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    alEffectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    alEffectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
    alEffectf(effect, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
    alEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
    alEffectf(effect, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
    alEffectf(effect, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
    alEffectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    alEffectf(effect, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
    alEffectf(effect, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
    alEffectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    // The pans are three-float vectors set through alEffectfv; DecayHFLimit is the one integer
    // property.
    alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
}

}  // namespace

bool ReverbSlot::supported(ALCdevice* device) {
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX") != ALC_TRUE) return false;
    ALCint sends = 0;
    alcGetIntegerv(device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
    // feed uses send 0, so a device needs at least one auxiliary send for the slot to be of use.
    if (sends < 1) return false;
    alGetError();
    ALuint effect = 0;
    alGenEffects(1, &effect);
    if (takeAlError("alGenEffects")) return false;
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    // Setting the type is the actual test: an implementation without EAX reverb reports an error
    // here.
    const bool ok = !takeAlError("alEffecti");
    alDeleteEffects(1, &effect);
    return ok;
}

ReverbSlot::~ReverbSlot() {
    release();
}

bool ReverbSlot::create() {
    alGetError();
    alGenEffects(1, &effect_);
    if (takeAlError("alGenEffects")) {
        effect_ = 0;
        return false;
    }
    alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alGenAuxiliaryEffectSlots(1, &slot_);
    if (takeAlError("alGenAuxiliaryEffectSlots")) {
        // slot_ is zeroed before release() so that only the effect made above is deleted.
        slot_ = 0;
        release();
        return false;
    }
    return true;
}

bool ReverbSlot::load(const EFXEAXREVERBPROPERTIES& reverb) {
    // An active slot is reused, so create runs once until the next release.
    if (!active() && !create()) return false;
    alGetError();
    setReverb(effect_, reverb);
    // The slot copies the effect when it is attached, so every change is attached afresh.
    alAuxiliaryEffectSloti(slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect_));
    return !takeAlError("alAuxiliaryEffectSloti");
}

void ReverbSlot::feed(ALuint source) const {
    if (!active()) return;
    // Send 0 with AL_FILTER_NULL: the source's output reaches the slot unfiltered.
    alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot_), 0, AL_FILTER_NULL);
}

void ReverbSlot::release() {
    if (slot_ != 0) alDeleteAuxiliaryEffectSlots(1, &slot_);
    if (effect_ != 0) alDeleteEffects(1, &effect_);
    // Zeroing both handles lets release run again harmlessly, as the destructor does after an
    // explicit release, and makes active() false.
    slot_ = 0;
    effect_ = 0;
}

}  // namespace loadprobe::sound::openal
