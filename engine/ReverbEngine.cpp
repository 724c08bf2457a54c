#include "engine/ReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace
{
constexpr float algorithmFadeMs = 80.0f;
constexpr float preparedFadeInMs = 80.0f;
constexpr float preparedTailMs = 800.0f;
constexpr float octaveFeedbackScale = 1.5f;

// Drain: the tail's envelope follows its level quickly up and slowly down;
// 50 ms below silenceLevel end the drain, as does the gain falling to endGain.
constexpr float drainEnvelopeAttack = 0.2f;
constexpr float drainEnvelopeRelease = 0.001f;
constexpr float drainSilenceLevel = 0.0001f;
constexpr float drainSilenceSeconds = 0.05f;
constexpr float drainEndGain = 0.001f;

constexpr float twoPi = 6.2831855f;

template <std::size_t... Slots>
void createAlgorithms (AlgorithmOwners& owners, float rate, std::index_sequence<Slots...>)
{
    // Slot by slot, each new object is made before the old one of its slot is
    // freed, so at most one object more than a full set exists at a time.
    // Value-initialised on the heap: the objects are far too big for a stack.
    (([&owners, rate]
    {
        auto& owner = std::get<Slots> (owners);
        owner = std::make_unique<AlgorithmAt<Slots>>();
        owner->prepare (rate);
    }()), ...);
}

template <std::size_t... Slots>
void destroyAlgorithmsBackwards (AlgorithmOwners& owners, std::index_sequence<Slots...>)
{
    constexpr std::size_t last = sizeof... (Slots) - 1;
    (std::get<last - Slots> (owners).reset(), ...);
}
} // namespace

bool isUsableSampleRate (float sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 0.0f;
}

ReverbEngine::~ReverbEngine()
{
    // The bank's memory goes first, then the objects from Bloom back to
    // Cathedral; the bank only holds copies of their pointers.
    bank.releaseMemory();
    destroyAlgorithmsBackwards (algorithms, std::make_index_sequence<algorithmSlotCount>());
}

AlgorithmPointers ReverbEngine::algorithmPointers() const
{
    return std::apply ([] (const auto&... owners) { return AlgorithmPointers { owners.get()... }; }, algorithms);
}

void ReverbEngine::prepare (float newSampleRate)
{
    if (! isUsableSampleRate (newSampleRate))
        return;

    sampleRate = newSampleRate;
    try
    {
        createAlgorithms (algorithms, sampleRate, std::make_index_sequence<algorithmSlotCount>());
        bank.prepare (sampleRate, algorithmPointers(), algorithmFadeMs);
    }
    catch (const std::bad_alloc&)
    {
        // Without its memory the engine falls back to passing its input
        // through (as before any prepare) rather than keeping pointers to
        // objects that no longer match the bank.
        bank.releaseMemory();
        bank.algorithms = {};
        destroyAlgorithmsBackwards (algorithms, std::make_index_sequence<algorithmSlotCount>());
        return;
    }
    octave.prepare (sampleRate);
    lastWetMono = 0.0f;
    setSpillTiming (spillover, preparedFadeInMs, preparedTailMs);
    setParameters (parameters);
}

void ReverbEngine::setParameters (const EngineParameters& p)
{
    parameters = p;
    dry = p.dry;
    wet = p.wet;
    if (! isPrepared())
        return;

    bank.targetSlot = (std::int32_t) algorithmSlotForChoice[(std::size_t) std::clamp (p.algo, 0, algorithmSlotCount - 1)];
    bank.applyParameters (p);
    bank.dry = dry;

    // Cut poles are recomputed only when their control moved; the bank glides to them.
    const float lowCut = std::clamp (p.lowcut, 0.0f, 1.0f);
    if (lowCut != bank.lowCutValue)
    {
        bank.lowCutValue = lowCut;
        bank.lowCutTarget = std::exp (std::pow (50.0f, lowCut) * 20.0f * -twoPi / bank.sampleRate);
    }
    const float highCut = std::clamp (p.highcut, 0.0f, 1.0f);
    if (highCut != bank.highCutValue)
    {
        bank.highCutValue = highCut;
        bank.highCutTarget = std::exp (std::pow (0.025f, highCut) * 20000.0f * -twoPi / bank.sampleRate);
    }

    bank.setTail (p.tail);

    if (p.enabled != bank.engineEnabled)
    {
        bank.engineEnabled = p.enabled;
        if (p.enabled)
        {
            // Carry on from a draining tail's level instead of from silence.
            bank.fade = bank.tailGain > 0.0f ? std::min (bank.fade, std::sqrt (bank.tailGain)) : 0.0f;
            bank.tailGain = 0.0f;
        }
        else
        {
            bank.historyValid = false;
            if (bank.tailLength > 0.0f)
            {
                bank.tailDecay = bank.tailStepDecay;
                bank.tailGain = 1.0f;
                bank.tailEnvelope = 1.0f;
                bank.tailSilentCount = 0;
            }
            else
            {
                bank.tailGain = 0.0f;
                bank.ghostGain = 0.0f;
                bank.restoreAlgorithm (bank.currentSlot);
            }
        }
    }

    if (octave.enabled && ! p.octaveEnabled)
        octave.resetFeedback();
    octave.enabled = p.octaveEnabled;
    octave.mode = std::clamp (p.octaveMode, 0, 2);
    octave.level = p.octaveLevel;
    octave.dry = p.octaveDry;
    octave.feedback = std::clamp (p.octaveFeedback, 0.0f, 1.0f) * octaveFeedbackScale;
}

void ReverbEngine::setSpillTiming (bool on, float fadeInMs, float tailMs)
{
    spillover = on;
    const std::int32_t mode = on ? AlgorithmBank::Spill : AlgorithmBank::Crossfade;
    if (mode == bank.switchMode && fadeInMs == bank.cachedFadeInMs && tailMs == bank.cachedTailMs)
        return;

    bank.cachedFadeInMs = fadeInMs;
    bank.cachedTailMs = tailMs;
    bank.switchMode = mode;

    const auto samples = [this] (float ms, float lowest, float highest)
    {
        return std::clamp (ms, lowest, highest) * 0.001f * bank.sampleRate;
    };

    if (! on)
        bank.fadeOutStep = 1.0f / samples (fadeInMs, 5.0f, 1000.0f);
    bank.fadeInStep = 1.0f / samples (on ? fadeInMs : tailMs, 5.0f, 10000.0f);
    bank.ghostDecay = std::pow (0.001f, 1.0f / samples (tailMs, 5.0f, 10000.0f));
}

void ReverbEngine::processSample (float inL, float inR, float& outL, float& outR)
{
    if (! isPrepared())
    {
        outL = inL;
        outR = inR;
        return;
    }

    bank.continueRestores();

    if (parameters.enabled && parameters.octaveEnabled)
        octave.process (inL, inR, lastWetMono, inL, inR);

    if (parameters.enabled)
    {
        bank.processSample (inL, inR, outL, outR);
    }
    else if (bank.tailGain > 0.0f)
    {
        // The whole bank rings on in silence: algorithm, fade and ghost.
        float tailL = 0.0f, tailR = 0.0f;
        bank.processSample (0.0f, 0.0f, tailL, tailR);
        bank.tailGain *= bank.tailDecay;

        const float level = bank.tailGain * (std::abs (tailL) + std::abs (tailR));
        bank.tailEnvelope += (level - bank.tailEnvelope)
                           * (level > bank.tailEnvelope ? drainEnvelopeAttack : drainEnvelopeRelease);
        bank.tailSilentCount = bank.tailEnvelope < drainSilenceLevel ? bank.tailSilentCount + 1 : 0;

        if (bank.tailGain < drainEndGain
            || bank.tailSilentCount > (std::uint32_t) (drainSilenceSeconds * bank.sampleRate))
        {
            bank.tailGain = 0.0f;
            bank.ghostGain = 0.0f;
            bank.restoreAlgorithm (bank.currentSlot);
            bank.historyValid = false;
        }

        outL = inL + tailL * bank.tailGain;
        outR = inR + tailR * bank.tailGain;
    }
    else
    {
        outL = inL;
        outR = inR;
    }

    lastWetMono = ((outL - dry * inL) + (outR - dry * inR)) * 0.5f;
}
