#pragma once

#include "engine/AlgorithmBank.h"
#include "engine/AlgorithmSlots.h"
#include "engine/EngineParameters.h"
#include "engine/dsp/OctaveGenerator.h"

// One reverb engine ("Rev A" or "Rev B"): one object of each of the 13
// algorithm types, the algorithm bank that runs the selected one, and the
// octave stage in front of it. It applies the per-block parameter record,
// turns the engine on and off with an optional spillover tail that drains
// after switch-off, and keeps the last mono wet sample for the octave stage's
// feedback.
//
// Construction allocates nothing; prepare creates every object. Only the audio
// thread calls setParameters, setSpillTiming and processSample; construction,
// prepare and destruction run while no audio block can run.
struct ReverbEngine
{
    float sampleRate = 48000.0f;
    EngineParameters parameters;  // the last record given; prepare replays it
    bool spillover = true;
    float dry = 1.0f;
    float wet = 0.5f;
    AlgorithmOwners algorithms;
    AlgorithmBank bank;
    OctaveGenerator octave;
    float lastWetMono = 0.0f;     // the octave stage's feedback input

    ReverbEngine() = default;
    ~ReverbEngine();
    ReverbEngine (const ReverbEngine&) = delete;
    ReverbEngine& operator= (const ReverbEngine&) = delete;

    // A rate that is not a positive finite number changes nothing. If the
    // memory cannot be had, the engine is left unprepared (pass-through).
    void prepare (float newSampleRate);
    // Before the first prepare only the record is stored (prepare replays it).
    void setParameters (const EngineParameters& p);
    void setSpillTiming (bool on, float fadeInMs, float tailMs);
    // Before the first prepare the input passes straight through.
    void processSample (float inL, float inR, float& outL, float& outR);

    bool isPrepared() const { return std::get<0> (algorithms) != nullptr; }

    // The typed, non-owning pointers of the 13 objects, in slot order.
    AlgorithmPointers algorithmPointers() const;

    // Bytes of DSP memory this engine holds (algorithm objects, snapshot, history).
    std::size_t memoryFootprint() const { return bank.memoryFootprint(); }
};

// True for a sample rate the engine can run at.
bool isUsableSampleRate (float sampleRate);
