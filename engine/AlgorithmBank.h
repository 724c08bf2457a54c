#pragma once

#include "engine/AlgorithmSlots.h"
#include "engine/EngineParameters.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/OnePole.h"

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// Every setter an algorithm takes from the engine's parameter record, in the
// order the engine calls them.
template <typename Algorithm>
void applyEngineParameters (Algorithm& object, const EngineParameters& p)
{
    object.setDecay (p.decay);
    object.setPot1 (p.pot1);
    object.setPot2 (p.pot2);
    object.setDry (p.dry);
    object.setWet (p.wet);
    object.setPredelay (p.predelay);
    object.setDamping (p.damping);
    if constexpr (std::is_same_v<Algorithm, BloomReverb>)
    {
        object.setExtFeedback (p.extFeedback);
        object.setExtLowEnd (p.extLowEnd);
    }
}

// The per-engine host of the 13 reverb algorithms. Per sample it runs exactly
// one algorithm, the current slot, on a gated copy of the input, and around it
// does what all algorithms share: switching (a fade-out then fade-in with
// spillover off; an immediate switch with a replayed "ghost" loop of the old
// sound with spillover on), the input gate, the output trim, low and high cut
// of the wet signal, and the history of the wet signal the ghost replays. It
// also holds the state of the tail that the engine drains after switch-off,
// and a byte image of every algorithm just after prepare, from which an
// algorithm switched away from is made silent again. That copy is up to
// 1.65 MB, so it is spread over the following samples, a few hundred bytes
// each; an object being copied takes no setter calls, gets the engine's
// current parameters when its copy completes, and is completed at once if it
// is selected again first.
//
// The owning ReverbEngine writes several fields directly (target slot, dry,
// cut values and targets, on/off, spill timing, drain state).
struct AlgorithmBank
{
    enum SwitchMode : std::int32_t
    {
        Crossfade = 1,  // spillover off: the old algorithm fades out, then the new one fades in
        Spill = 2,      // spillover on: immediate switch, fade-in, ghost loop of the old sound
    };

    static constexpr std::size_t historySize = 4194304;  // about 87 s at 48 kHz; enough for any rate's loop
    using HistoryRing = DelayLine<historySize>;

    AlgorithmPointers algorithms {};
    float sampleRate = 48000.0f;
    std::vector<unsigned char> snapshot;
    std::int32_t currentSlot = 0;
    std::int32_t targetSlot = 0;
    float fade = 1.0f;           // the wet is scaled by fade squared
    float fadeInStep = 0.001f;
    float fadeOutStep = 0.001f;
    float dry = 1.0f;
    std::int32_t switchMode = Crossfade;
    float cachedFadeInMs = 80.0f;
    float cachedTailMs = 80.0f;
    std::unique_ptr<HistoryRing> historyL;
    std::unique_ptr<HistoryRing> historyR;
    float ghostGain = 0.0f;      // 0: no ghost
    float ghostDecay = 0.999f;   // -60 dB over the tail time
    float fastDecay = 0.99f;     // -60 dB over 0.06 s
    std::int32_t ghostCounter = 0;
    float ghostPhase = 0.0f;
    float ghostRamp = 0.0f;
    float ghostL = 0.0f;
    float ghostR = 0.0f;
    float activeDecay = 0.999f;
    bool historyValid = false;   // the history holds sound written since the last reset
    float tailDecay = 0.0f;
    float tailEnvelope = 0.0f;
    std::uint32_t tailSilentCount = 0;
    float inputEnvelope = 0.0f;
    float gateGain = 0.0f;
    float lowCutValue = -1.0f;
    float highCutValue = -1.0f;
    float lowCutTarget = 0.0f;
    float highCutTarget = 1.0f;
    OnePoleSmoother lowCutPole {};
    OnePoleSmoother highCutPole {};
    float lowCutStateL = 0.0f;
    float lowCutStateR = 0.0f;
    float highCutStateL = 0.0f;
    float highCutStateR = 0.0f;
    bool engineEnabled = true;
    float tailValue = -1.0f;
    float tailLength = 0.0f;     // spillover tail in samples; 0: no tail
    float tailGain = 0.0f;       // gain of the draining tail; 0: no drain
    float tailStepDecay = 0.0f;
    EngineParameters parameters;  // the record the algorithms were last given
    std::uint32_t pendingRestores = 0;  // one bit per slot whose copy is under way
    std::array<std::size_t, algorithmSlotCount> restoredBytes {};
    std::size_t restoreBytesPerSample = 512;

    AlgorithmBank() = default;
    ~AlgorithmBank();
    AlgorithmBank (const AlgorithmBank&) = delete;
    AlgorithmBank& operator= (const AlgorithmBank&) = delete;

    // Message thread, audio stopped. Allocates the history rings the first
    // time, sizes the snapshot, and stores the post-prepare image.
    void prepare (float newSampleRate, const AlgorithmPointers& pointers, float fadeMs);
    void takeSnapshot();

    // Audio thread.
    // Stores the record and gives it to every algorithm not being restored.
    void applyParameters (const EngineParameters& p);
    void* algorithm (int slot) const;
    void processSample (float inL, float inR, float& outL, float& outR);
    // Starts making the slot's object its post-prepare image again.
    void restoreAlgorithm (int slot);
    // Copies the next restoreBytesPerSample bytes of the pending restores.
    void continueRestores() noexcept
    {
        if (pendingRestores != 0)
            copyRestoreBytes (restoreBytesPerSample);
    }
    bool isRestoring (int slot) const noexcept { return (pendingRestores >> slot) & 1u; }
    void setTail (float t);

    // Frees the right ring, the left ring and the snapshot (the destructor's work).
    void releaseMemory();

    // Bytes held by the algorithm objects, the snapshot and the history rings.
    std::size_t memoryFootprint() const;

private:
    void copyRestoreBytes (std::size_t budget) noexcept;
    // Copies up to budget bytes of one pending restore; returns how many.
    std::size_t copyRestoreBytesOf (int slot, std::size_t budget) noexcept;
    void finishRestore (int slot) noexcept;
    void updateGate (float inL, float inR);
    void addGhost (float& outL, float& outR);
};
