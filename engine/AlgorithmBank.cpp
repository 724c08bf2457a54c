/*
 * Runs one of several algorithm objects per sample, between an input gate and a trimmed wet path
 * with low and high cuts, and switches objects in one of two modes. Crossfade fades the output to
 * dry over 80 ms, switches, and then fades the new object in. Spill switches at once and replays
 * the recent filtered wet output, kept in two history rings, as a decaying ghost of the old sound.
 * prepare must run before processSample; it snapshots every object's bytes, and a left-behind
 * object is copied back from that snapshot in budgeted chunks.
 */
#include "engine/AlgorithmBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
constexpr float twoPi = 6.2831855f;

// Gate: a peak envelope with fast attack and slow release drives a gain that
// opens quickly and closes very slowly, so quiet tails are not chopped.
constexpr float envelopeAttack = 0.005f;
constexpr float envelopeRelease = 0.0002f;
constexpr float gateOpenLevel = 0.0001f;
constexpr float gateClosedLevel = 0.000025f;
// Between the two levels the target rises linearly: an envelope of 0.0000625, halfway between
// them, gives a target of 0.5.
constexpr float gateSlope = 13333.334f;  // 1 / (open - closed)
constexpr float gateOpening = 0.02f;
constexpr float gateClosing = 0.00008f;

constexpr float ghostRampStep = 0.00390625f;  // 1/256: the ghost rises over 256 samples
constexpr float ghostSmoothing = 0.5f;
constexpr float ghostEndGain = 0.001f;
constexpr std::int32_t historyReadSpan = 4194296;  // ring size less a margin for the reads
constexpr float minimumReadOffset = 2.0f;
constexpr float maximumReadOffset = 4194302.0f;

// One-pole coefficient for a cutoff: at 48 kHz, a 20 Hz cutoff gives about 0.9974.
float cutPole (float hz, float rate) { return std::exp (hz * -twoPi / rate); }

std::size_t totalObjectBytes()
{
    return std::accumulate (algorithmObjectSizes.begin(), algorithmObjectSizes.end(), std::size_t { 0 });
}

// A slot's bytes start after those of all lower slots, so algorithmObjectSizes must list each
// object's size in the order forEachAlgorithm visits them, which is the order takeSnapshot writes.
std::size_t snapshotOffset (int slot)
{
    return std::accumulate (algorithmObjectSizes.begin(), algorithmObjectSizes.begin() + slot, std::size_t { 0 });
}
} // namespace

AlgorithmBank::~AlgorithmBank()
{
    releaseMemory();
}

void AlgorithmBank::releaseMemory()
{
    historyR.reset();
    historyL.reset();
    // Swapping with an empty vector frees the snapshot's capacity, which clear() would keep.
    std::vector<unsigned char>().swap (snapshot);
}

void AlgorithmBank::prepare (float newSampleRate, const AlgorithmPointers& pointers, float fadeMs)
{
    algorithms = pointers;
    sampleRate = newSampleRate;

    currentSlot = 0;
    targetSlot = 0;
    fade = 1.0f;
    dry = 1.0f;

    // The rings are made once, zeroed, and kept for every later prepare.
    if (historyL == nullptr)
        historyL = std::make_unique<HistoryRing>();
    else
        historyL->clear();
    if (historyR == nullptr)
        historyR = std::make_unique<HistoryRing>();
    else
        historyR->clear();

    cachedTailMs = fadeMs;
    switchMode = Crossfade;
    cachedFadeInMs = 80.0f;
    ghostGain = 0.0f;

    // fadeMs sets the fade-in: 80 ms at 48 kHz gives a step of 1/3840, so fade climbs from 0 to 1
    // in 3840 samples.
    fadeInStep = 1.0f / (fadeMs * 0.001f * sampleRate);
    fadeOutStep = 1.0f / (0.08f * sampleRate);

    // Both decays fall by 60 dB (to 0.001): the ghost decay over one fade-in length, the fast
    // decay over 0.06 s.
    ghostDecay = std::pow (0.001f, fadeInStep);
    fastDecay = std::pow (0.001f, 1.0f / (0.06f * sampleRate));
    activeDecay = ghostDecay;

    ghostCounter = 0;
    ghostPhase = 0.0f;
    ghostRamp = 0.0f;
    ghostL = 0.0f;
    ghostR = 0.0f;
    historyValid = false;
    tailDecay = 0.0f;
    tailEnvelope = 0.0f;
    tailSilentCount = 0;
    inputEnvelope = 0.0f;
    gateGain = 0.0f;

    lowCutValue = 0.0f;
    lowCutTarget = cutPole (20.0f, sampleRate);
    highCutValue = 0.0f;
    highCutTarget = cutPole (20000.0f, sampleRate);

    const float poleSmoothing = std::exp (-1.0f / (0.03f * sampleRate));
    lowCutPole.coefficient = poleSmoothing;
    lowCutPole.value = lowCutTarget;
    highCutPole.coefficient = poleSmoothing;
    highCutPole.value = highCutTarget;
    lowCutStateL = lowCutStateR = 0.0f;
    highCutStateL = highCutStateR = 0.0f;

    engineEnabled = true;
    // An impossible tail value, so the setTail(0) below is not skipped as a repeat.
    tailValue = -1.0f;
    tailGain = 0.0f;
    tailStepDecay = 0.0f;
    tailLength = 0.0f;

    setTail (0.0f);
    pendingRestores = 0;
    restoredBytes = {};
    takeSnapshot();
}

void AlgorithmBank::takeSnapshot()
{
    snapshot.resize (totalObjectBytes());
    auto* destination = snapshot.data();
    forEachAlgorithm (algorithms, [&destination] (auto& object)
    {
        std::memcpy (destination, &object, sizeof (object));
        destination += sizeof (object);
    });
}

void AlgorithmBank::applyParameters (const EngineParameters& p)
{
    parameters = p;
    int slot = 0;
    forEachAlgorithm (algorithms, [this, &slot] (auto& object)
    {
        // Objects in the middle of a restore are skipped; copyRestoreBytesOf applies the stored
        // parameters once their copy completes.
        if (! isRestoring (slot++))
            applyEngineParameters (object, parameters);
    });
}

void* AlgorithmBank::algorithm (int slot) const
{
    void* result = nullptr;
    visitAlgorithm (algorithms, slot, [&result] (auto& object) { result = &object; });
    return result;
}

void AlgorithmBank::restoreAlgorithm (int slot)
{
    if (snapshot.empty() || slot < 0 || slot >= algorithmSlotCount)
        return;

    // An object already on its way back keeps the bytes copied so far: it
    // has been neither run nor set since.
    if (! isRestoring (slot))
    {
        restoredBytes[(std::size_t) slot] = 0;
        pendingRestores |= 1u << slot;
    }
}

std::size_t AlgorithmBank::copyRestoreBytesOf (int slot, std::size_t budget) noexcept
{
    const auto size = algorithmObjectSizes[(std::size_t) slot];
    auto& done = restoredBytes[(std::size_t) slot];
    const auto count = std::min (budget, size - done);
    std::memcpy (static_cast<unsigned char*> (algorithm (slot)) + done,
                 snapshot.data() + snapshotOffset (slot) + done, count);
    done += count;

    if (done == size)
    {
        pendingRestores &= ~(1u << slot);
        // Parameters set while the bytes were being copied back were skipped, so the finished
        // object gets the latest ones now.
        visitAlgorithm (algorithms, slot, [this] (auto& object) { applyEngineParameters (object, parameters); });
    }
    return count;
}

void AlgorithmBank::copyRestoreBytes (std::size_t budget) noexcept
{
    // Slots are served in order from one shared budget: with 4096 bytes and 1000 left in slot 0,
    // slot 0 finishes and 3096 go to the next restoring slot.
    for (int slot = 0; slot < algorithmSlotCount && budget > 0; ++slot)
        if (isRestoring (slot))
            budget -= copyRestoreBytesOf (slot, budget);
}

void AlgorithmBank::finishRestore (int slot) noexcept
{
    copyRestoreBytesOf (slot, algorithmObjectSizes[(std::size_t) slot]);
}

void AlgorithmBank::setTail (float t)
{
    t = std::clamp (t, 0.0f, 1.0f);
    if (t == tailValue)
        return;
    tailValue = t;

    if (t <= 0.001f)
    {
        tailLength = 0.0f;
        tailStepDecay = 0.0f;
        // Spillover turned off while a tail drains: let it end within ~0.06 s.
        if (! engineEnabled && tailGain > 0.0f)
            tailDecay = fastDecay;
        return;
    }

    // t maps to 0.5 s x 20^t: t = 1 gives 10 s and t = 0.5 about 2.24 s; the step decay then falls
    // 60 dB over that many samples.
    tailLength = std::pow (20.0f, t) * 0.5f * sampleRate;
    tailStepDecay = std::pow (0.001f, 1.0f / tailLength);
}

std::size_t AlgorithmBank::memoryFootprint() const
{
    const std::size_t rings = (historyL != nullptr ? sizeof (HistoryRing) : 0)
                            + (historyR != nullptr ? sizeof (HistoryRing) : 0);
    // The objects count only once prepare has handed over pointers (the first slot is non-null);
    // the snapshot counts at its capacity, not its size.
    const std::size_t objects = std::get<0> (algorithms) != nullptr ? totalObjectBytes() : 0;
    return objects + snapshot.capacity() + rings;
}

void AlgorithmBank::updateGate (float inL, float inR)
{
    const float peak = std::max (std::abs (inL), std::abs (inR));
    // Fast attack, slow release: a rising peak closes 0.5 % of the gap per sample, while a falling
    // one closes only 0.02 %.
    inputEnvelope += (peak - inputEnvelope) * (peak > inputEnvelope ? envelopeAttack : envelopeRelease);

    float target;
    if (inputEnvelope >= gateOpenLevel)
        target = 1.0f;
    else if (inputEnvelope <= gateClosedLevel)
        target = 0.0f;
    else
        target = (inputEnvelope - gateClosedLevel) * gateSlope;

    gateGain += (target - gateGain) * (target > gateGain ? gateOpening : gateClosing);
}

void AlgorithmBank::processSample (float inL, float inR, float& outL, float& outR)
{
    // Spill switch: immediate; the old sound goes on as the ghost loop.
    if (engineEnabled && switchMode == Spill && currentSlot != targetSlot)
    {
        // With history, the ghost restarts from the old sound's level. Without it, the only change
        // is that any ghost already playing switches to the fast decay.
        if (historyValid)
        {
            ghostGain = fade * fade;  // the level the old sound had
            ghostCounter = 0;
            ghostPhase = 0.0f;
            ghostRamp = 0.0f;
            ghostL = 0.0f;
            ghostR = 0.0f;
            activeDecay = ghostDecay;
        }
        else
        {
            activeDecay = fastDecay;
        }

        const int oldSlot = currentSlot;
        currentSlot = targetSlot;
        // The left-behind object is queued for restore, and fade restarts at 0 so the new object
        // fades in.
        restoreAlgorithm (oldSlot);
        fade = 0.0f;
    }

    updateGate (inL, inR);
    const float gatedL = gateGain * inL;
    const float gatedR = gateGain * inR;

    // Selected again before its restore is done: the restore completes now.
    if (isRestoring (currentSlot))
        finishRestore (currentSlot);
    visitAlgorithm (algorithms, currentSlot, [&] (auto& object) { object.process (gatedL, gatedR, outL, outR); });

    // The gate acts on the reverb's input only; the dry part stays dry x input.
    outL += (inL - gatedL) * dry;
    outR += (inR - gatedR) * dry;

    if (engineEnabled && switchMode != Spill && currentSlot != targetSlot)
    {
        // Crossfade: the object switches only when fade reaches 0, at which point the old object's
        // output has faded out completely.
        fade -= fadeOutStep;
        if (fade <= 0.0f)
        {
            fade = 0.0f;
            const int oldSlot = currentSlot;
            currentSlot = targetSlot;
            restoreAlgorithm (oldSlot);
        }
    }
    else if (fade < 1.0f)
    {
        fade = std::min (fade + fadeInStep, 1.0f);
    }

    if (fade < 1.0f)
    {
        // Squared fade: at a fade of 0.5 the processed output counts for a quarter and the dry
        // input for three quarters.
        const float g = fade * fade;
        outL = g * outL + (1.0f - g) * dry * inL;
        outR = g * outR + (1.0f - g) * dry * inR;
    }

    const float lowCut = lowCutPole.next (lowCutTarget);
    const float highCut = highCutPole.next (highCutTarget);
    const float trim = algorithmOutputTrim[(std::size_t) currentSlot];

    const auto filterWet = [&] (float out, float in, float& lowState, float& highState)
    {
        // Only the wet part (output less dry x input) is trimmed and filtered, and dry is added
        // back untouched. The low cut subtracts a one-pole low-pass from the signal, and the high
        // cut is itself a one-pole low-pass.
        const float wet = (out - dry * in) * trim;
        lowState = lowCut * lowState + (1.0f - lowCut) * wet;
        const float highPassed = wet - lowState;
        highState = highCut * highState + (1.0f - highCut) * highPassed;
        return highState + dry * in;
    };
    outL = filterWet (outL, inL, lowCutStateL, highCutStateL);
    outR = filterWet (outR, inR, lowCutStateR, highCutStateR);

    if (historyL != nullptr && historyR != nullptr)
    {
        // The rings get the filtered wet signal, so a ghost replays it without the dry part.
        historyL->write (highCutStateL);
        historyR->write (highCutStateR);
        historyValid = true;
    }

    // After the history write, so the ghost never feeds the history.
    if (ghostGain > 0.0f)
        addGhost (outL, outR);
}

void AlgorithmBank::addGhost (float& outL, float& outR)
{
    // One second of history, replayed as a loop by two heads half a loop apart.
    const auto loopLength = (std::int32_t) sampleRate;
    // At 48 kHz the loop is 48000 samples and maxAge is 4194296 - 48000 = 4146296, about 86 s of
    // ghost.
    const auto loop = (float) loopLength;
    const std::int32_t maxAge = historyReadSpan - loopLength;

    ghostPhase += 1.0f;
    if (ghostPhase >= loop)
        ghostPhase -= loop;
    float phase2 = ghostPhase + loop * 0.5f;
    if (phase2 >= loop)
        phase2 -= loop;

    // The write index moves back one place per sample while the counter moves
    // up, so each head stays on the stretch written up to the switch.
    const float age = (float) ghostCounter;
    const float offset1 = std::clamp ((loop - ghostPhase) + age, minimumReadOffset, maximumReadOffset);
    const float offset2 = std::clamp ((loop - phase2) + age, minimumReadOffset, maximumReadOffset);

    // Triangular crossfade: each head is silent at its own seam.
    const float weight1 = 1.0f - std::abs (2.0f * ghostPhase / loop - 1.0f);
    const float weight2 = 1.0f - weight1;
    const float rawL = weight1 * historyL->readLinear (offset1) + weight2 * historyL->readLinear (offset2);
    const float rawR = weight1 * historyR->readLinear (offset1) + weight2 * historyR->readLinear (offset2);

    ghostL += ghostSmoothing * (rawL - ghostL);
    ghostR += ghostSmoothing * (rawR - ghostR);

    if (ghostRamp < 1.0f)
        ghostRamp = std::min (ghostRamp + ghostRampStep, 1.0f);

    ++ghostCounter;
    // At 48 kHz the fast fade starts 4800 samples (0.1 s) before maxAge, on top of the regular
    // decay.
    ghostGain *= activeDecay;
    if (ghostCounter > maxAge - (std::int32_t) (0.1f * sampleRate))
        ghostGain *= fastDecay;  // close to the oldest history: fade out fast

    // The ghost ends once it is 60 dB down or reaches maxAge, whichever comes first.
    if (ghostGain < ghostEndGain || ghostCounter >= maxAge)
    {
        ghostGain = 0.0f;
        return;
    }

    outL += ghostL * ghostGain * ghostRamp;
    outR += ghostR * ghostGain * ghostRamp;
}
