/*
 * GoogleTest checks on MarovelAudioProcessor: exact state round trips, refusal of foreign,
 * damaged, non-finite and deeply nested state blocks, the supported bus layouts and mono handling,
 * and the hand-over of every parameter into the engine's fields at the next processBlock. Further
 * tests cover the processor's fixed properties and the absence of heap allocations on the audio
 * path. The allocation tests first check ScopedAllocationCount against known allocators, so that
 * its zero count on audio blocks can be trusted. Parameters are set in real units through the
 * tree, and the hand-over checks read the engine's fields directly after one processed block.
 */
#include "plugin/PluginProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// Converts the real value into the parameter's normalized 0..1 range, which setValueNotifyingHost
// expects.
void setReal (MarovelAudioProcessor& p, const char* id, float realValue)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (realValue));
}

// Reads the raw value in real units, as the parameter tree stores it.
float real (MarovelAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Processes one silent block with no MIDI; the hand-over tests call it so that parameter changes
// reach the engine's fields.
void runOneBlock (MarovelAudioProcessor& p, int numChannels = 2, int numSamples = 32)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (ProcessorState, RoundTripRestoresEveryParameterExactly)
{
    // The fixed seed gives the same random normalized values on every run.
    juce::Random random (1234);
    MarovelAudioProcessor source;
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (random.nextFloat());

    juce::MemoryBlock state;
    source.getStateInformation (state);

    MarovelAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (auto* param : source.getParameters())
    {
        // Every parameter is cast to RangedAudioParameter to read its ID; the comparison is exact,
        // so any rounding on save or load fails the test.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        SCOPED_TRACE (id);
        EXPECT_EQ (real (restored, id), real (source, id));
    }
}

TEST (ProcessorState, StateIsParameterTreeXmlInsideBinaryBlock)
{
    MarovelAudioProcessor processor;
    setReal (processor, "a_decay", 0.25f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // getXmlFromBinary removes the binary wrapping that getStateInformation puts around the XML.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    // The number of child elements is pinned at 45.
    EXPECT_EQ (xml->getNumChildElements(), 45);
    const auto* decay = xml->getChildByAttribute ("id", "a_decay");
    ASSERT_NE (decay, nullptr);
    EXPECT_EQ (decay->getTagName(), "PARAM");
    // The saved attribute must read back as the value that was set.
    EXPECT_FLOAT_EQ ((float) decay->getDoubleAttribute ("value"), 0.25f);
}

TEST (ProcessorState, ForeignOrDamagedBlocksChangeNothing)
{
    MarovelAudioProcessor processor;
    setReal (processor, "a_decay", 0.25f);
    setReal (processor, "master_level", 1.5f);

    // A well-formed block whose root is not the parameter tree.
    juce::XmlElement foreign ("State");
    auto* child = foreign.createNewChildElement ("PARAM");
    child->setAttribute ("id", "a_decay");
    // The value differs from the current 0.25, so a block that was wrongly accepted would show in
    // a_decay.
    child->setAttribute ("value", 0.9);
    juce::MemoryBlock foreignBlock;
    juce::AudioProcessor::copyXmlToBinary (foreign, foreignBlock);

    juce::MemoryBlock garbage;
    juce::Random random (7);
    // Appends 512 single bytes only to size the block; the seeded random fill then overwrites all
    // of them.
    for (int i = 0; i < 512; ++i)
        garbage.append (&i, 1);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    for (const auto* block : { &foreignBlock, &garbage })
    {
        // Neither the well-formed foreign block nor the random bytes may change the two values set
        // above.
        processor.setStateInformation (block->getData(), (int) block->getSize());
        EXPECT_FLOAT_EQ (real (processor, "a_decay"), 0.25f);
        EXPECT_FLOAT_EQ (real (processor, "master_level"), 1.5f);
    }
    // A null pointer with a size of zero must also be ignored.
    processor.setStateInformation (nullptr, 0);
    EXPECT_FLOAT_EQ (real (processor, "a_decay"), 0.25f);
}

namespace
{
// A binary state block around any XML text, as copyXmlToBinary lays it out.
juce::MemoryBlock binaryStateOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // After the header word comes the UTF-8 byte count, then the text itself and a terminating
    // zero byte.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    // flush trims the block to the bytes actually written before it is returned.
    out.flush();
    return block;
}

// Returns false at the first NaN or infinity found in any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}
} // namespace

// A saved value that is not a finite number leaves its parameter as it was,
// is never written back, and cannot reach the engine; the rest of the state
// is restored.
TEST (ProcessorState, NonFiniteValuesLeaveTheirParametersAsTheyWere)
{
    // Each spelling is written where a number belongs; 1e999 is far beyond the range of a float or
    // a double.
    for (const char* text : { "nan", "-nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (text);
        MarovelAudioProcessor source;
        // b_decay is set only in the source, so its value in the second processor shows that the
        // rest of the saved state was still restored.
        setReal (source, "b_decay", 0.3f);
        juce::MemoryBlock saved;
        source.getStateInformation (saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        // Two parameters are damaged in the same block, so each must be skipped on its own.
        xml->getChildByAttribute ("id", "a_decay")->setAttribute ("value", text);
        xml->getChildByAttribute ("id", "a_wet")->setAttribute ("value", text);
        juce::MemoryBlock hostile;
        juce::AudioProcessor::copyXmlToBinary (*xml, hostile);

        MarovelAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        setReal (processor, "a_decay", 0.25f);
        setReal (processor, "a_wet", 0.6f);
        // The two values set just above must survive this load untouched.
        processor.setStateInformation (hostile.getData(), (int) hostile.getSize());
        EXPECT_FLOAT_EQ (real (processor, "a_decay"), 0.25f);
        EXPECT_FLOAT_EQ (real (processor, "a_wet"), 0.6f);
        EXPECT_FLOAT_EQ (real (processor, "b_decay"), 0.3f);

        juce::MemoryBlock resaved;
        // Saving again must not write any non-finite value back, and this is checked for every
        // parameter in the tree.
        processor.getStateInformation (resaved);
        const auto written = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize());
        ASSERT_NE (written, nullptr);
        for (const auto* param : written->getChildIterator())
            EXPECT_TRUE (std::isfinite ((float) param->getDoubleAttribute ("value"))) << param->getStringAttribute ("id");

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        // Twenty blocks of constant ±0.5 input give a bad value time to spread into the output;
        // every sample must stay finite.
        for (int block = 0; block < 20; ++block)
        {
            for (int i = 0; i < 64; ++i)
                buffer.setSample (0, i, 0.5f), buffer.setSample (1, i, -0.5f);
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }
    }
}

// A state nesting too deeply is refused before JUCE's recursive XML parser
// could overflow the stack on it, whatever the root; one nesting no deeper
// than allowed is read as usual.
TEST (ProcessorState, DeeplyNestedStateIsRefusedUnparsed)
{
    // Builds a Parameters root holding one valid a_decay entry, followed by levels nested <x>
    // elements.
    const auto stateNesting = [] (int levels)
    {
        return "<Parameters><PARAM id=\"a_decay\" value=\"0.9\"/>"
             + juce::String::repeatedString ("<x>", levels) + juce::String::repeatedString ("</x>", levels)
             + "</Parameters>";
    };

    // At 30000 levels the whole block is refused, so a_decay stays at 0.25 even though its own
    // entry is valid; at 63 levels the block loads and a_decay becomes 0.9.
    for (const auto& [levels, restored] : { std::pair { 30000, false }, std::pair { 63, true } })
    {
        SCOPED_TRACE (levels);
        MarovelAudioProcessor processor;
        setReal (processor, "a_decay", 0.25f);
        // The block wraps the raw text, so the test itself never builds or parses an XmlElement of
        // that depth.
        const auto block = binaryStateOf (stateNesting (levels));
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (real (processor, "a_decay"), restored ? 0.9f : 0.25f);
    }
}

TEST (ProcessorBuses, OnlyMatchingMonoOrStereoLayoutsAreSupported)
{
    using CS = juce::AudioChannelSet;
    struct Case { CS in, out; bool supported; };
    // Only mono to mono and stereo to stereo pass; mismatched widths, surround and disabled buses
    // all fail.
    const Case cases[] {
        { CS::mono(), CS::mono(), true },
        { CS::stereo(), CS::stereo(), true },
        { CS::mono(), CS::stereo(), false },
        { CS::stereo(), CS::mono(), false },
        { CS::create5point1(), CS::create5point1(), false },
        { CS::disabled(), CS::stereo(), false },
        { CS::disabled(), CS::disabled(), false },
    };
    MarovelAudioProcessor processor;
    for (const auto& c : cases)
    {
        // Each layout has exactly one input bus and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (ProcessorBuses, MonoInputFeedsBothEngineInputsAndWritesTheLeftResult)
{
    // A mono processor's output must equal the left output of a stereo
    // processor fed the same signal on both channels.
    MarovelAudioProcessor mono, stereo;
    juce::AudioProcessor::BusesLayout monoLayout;
    monoLayout.inputBuses.add (juce::AudioChannelSet::mono());
    monoLayout.outputBuses.add (juce::AudioChannelSet::mono());
    // The switch to mono must succeed, or the comparison below means nothing.
    ASSERT_TRUE (mono.setBusesLayout (monoLayout));
    ASSERT_EQ (mono.getTotalNumInputChannels(), 1);
    // Both processors get identical settings, so any difference can only come from how the
    // channels are handled.
    for (auto* p : { &mono, &stereo })
    {
        setReal (*p, "a_wet", 1.0f);
        setReal (*p, "b_wet", 1.0f);
        setReal (*p, "a_pan", 0.2f);
        p->prepareToPlay (48000.0, 256);
    }

    juce::Random random (99);
    // Forty blocks of seeded noise go through both processors; the left samples must match
    // exactly, with no tolerance.
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> monoBuffer (1, 256), stereoBuffer (2, 256);
        for (int i = 0; i < 256; ++i)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            monoBuffer.setSample (0, i, x);
            stereoBuffer.setSample (0, i, x);
            stereoBuffer.setSample (1, i, x);
        }
        juce::MidiBuffer midi;
        mono.processBlock (monoBuffer, midi);
        stereo.processBlock (stereoBuffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (monoBuffer.getSample (0, i), stereoBuffer.getSample (0, i)) << "block " << block << " sample " << i;
    }
}

TEST (ParameterHandOver, TailAmountFollowsSpilloverAndDrainTime)
{
    struct Case { bool on; float tailMs; float expected; };
    // With spillover on, the expected values fit ln(tailMs / 500) / ln(20), clamped to 0.01..1:
    // 800 ms gives 0.4700 / 2.9957 ≈ 0.1569, and 2000 ms gives 1.3863 / 2.9957 ≈ 0.4628. With
    // spillover off, the amount is 0 for any time.
    const Case cases[] {
        { false, 800.0f, 0.0f },
        { false, 10000.0f, 0.0f },
        { true, 800.0f, 0.15689106f },
        { true, 500.0f, 0.01f },      // ln(1) = 0, raised to the lower clamp
        { true, 100.0f, 0.01f },      // below the 0.5 s clamp
        { true, 10000.0f, 1.0f },
        { true, 60000.0f, 1.0f },     // above the 10 s clamp
        { true, 2000.0f, 0.46275642f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (spilloverTailAmount (c.on, c.tailMs), c.expected, 1.0e-6f) << c.on << " " << c.tailMs;
}

TEST (ParameterHandOver, EveryFieldReachesTheEngineAtTheNextBlock)
{
    MarovelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);

    const char* prefixes[] { "a_", "b_" };
    // Every field of each engine gets a value of its own, and engine B's floats are 0.01 higher,
    // its algo one higher and its octave mode one lower. A field read from the wrong engine or the
    // wrong parameter therefore shows.
    for (int e = 0; e < 2; ++e)
    {
        const juce::String p (prefixes[e]);
        const float k = 0.01f * (float) e;  // different values for the two engines
        setReal (processor, (p + "enable").toRawUTF8(), 0.0f);
        setReal (processor, (p + "algo").toRawUTF8(), 7.0f + (float) e);
        setReal (processor, (p + "decay").toRawUTF8(), 0.11f + k);
        setReal (processor, (p + "pot1").toRawUTF8(), 0.12f + k);
        setReal (processor, (p + "pot2").toRawUTF8(), 0.13f + k);
        setReal (processor, (p + "wet").toRawUTF8(), 0.14f + k);
        setReal (processor, (p + "dry").toRawUTF8(), 0.15f + k);
        setReal (processor, (p + "predelay").toRawUTF8(), 0.16f + k);
        setReal (processor, (p + "damping").toRawUTF8(), 0.17f + k);
        setReal (processor, (p + "lowcut").toRawUTF8(), 0.18f + k);
        setReal (processor, (p + "highcut").toRawUTF8(), 0.19f + k);
        setReal (processor, (p + "pan").toRawUTF8(), 0.2f + k);
        setReal (processor, (p + "ext_feedback").toRawUTF8(), 0.21f + k);
        setReal (processor, (p + "ext_lowend").toRawUTF8(), 0.22f + k);
        setReal (processor, (p + "oct_enable").toRawUTF8(), 1.0f);
        setReal (processor, (p + "oct_mode").toRawUTF8(), 2.0f - (float) e);
        setReal (processor, (p + "oct_level").toRawUTF8(), 0.23f + k);
        setReal (processor, (p + "oct_dry").toRawUTF8(), 0.24f + k);
        setReal (processor, (p + "oct_feedback").toRawUTF8(), 0.25f + k);
    }
    // 10000 ms is where the tail amount reaches 1.0; spillover is not touched here, and the
    // expected tail of 1.0 requires it to be on.
    setReal (processor, "spill_tail_ms", 10000.0f);
    setReal (processor, "routing", 1.0f);
    setReal (processor, "master_bypass", 1.0f);
    setReal (processor, "master_level", 2.0f);
    // The new values reach the engine only when a block is processed.
    runOneBlock (processor);

    const ReverbEngine* engines[] { &processor.engine.engineA, &processor.engine.engineB };
    for (int e = 0; e < 2; ++e)
    {
        SCOPED_TRACE (e == 0 ? "engine A" : "engine B");
        const auto& r = engines[e]->parameters;
        const float k = 0.01f * (float) e;
        EXPECT_FALSE (r.enabled);
        EXPECT_EQ (r.algo, 7 + e);
        EXPECT_FLOAT_EQ (r.decay, 0.11f + k);
        EXPECT_FLOAT_EQ (r.pot1, 0.12f + k);
        EXPECT_FLOAT_EQ (r.pot2, 0.13f + k);
        EXPECT_FLOAT_EQ (r.wet, 0.14f + k);
        EXPECT_FLOAT_EQ (r.dry, 0.15f + k);
        EXPECT_FLOAT_EQ (r.predelay, 0.16f + k);
        EXPECT_FLOAT_EQ (r.damping, 0.17f + k);
        EXPECT_FLOAT_EQ (r.lowcut, 0.18f + k);
        EXPECT_FLOAT_EQ (r.highcut, 0.19f + k);
        EXPECT_FLOAT_EQ (r.tail, 1.0f);
        EXPECT_FLOAT_EQ (r.pan, 0.2f + k);
        EXPECT_FLOAT_EQ (r.extFeedback, 0.21f + k);
        EXPECT_FLOAT_EQ (r.extLowEnd, 0.22f + k);
        EXPECT_TRUE (r.octaveEnabled);
        EXPECT_EQ (r.octaveMode, 2 - e);
        EXPECT_FLOAT_EQ (r.octaveLevel, 0.23f + k);
        EXPECT_FLOAT_EQ (r.octaveDry, 0.24f + k);
        EXPECT_FLOAT_EQ (r.octaveFeedback, 0.25f + k);
    }
    // The global switches and the master level must land in the engine's own fields as well.
    EXPECT_EQ (processor.engine.seriesRouting, 1);
    EXPECT_TRUE (processor.engine.masterBypass);
    EXPECT_FLOAT_EQ (processor.engine.masterLevel, 2.0f);

    // Spillover off: both records carry no tail, the timing still reaches the engine.
    setReal (processor, "spillover", 0.0f);
    // Setting routing back to 0 checks that the series field follows a change in both directions.
    setReal (processor, "routing", 0.0f);
    runOneBlock (processor);
    // The tail must be exactly zero, even with the 10000 ms drain time still set.
    EXPECT_EQ (processor.engine.engineA.parameters.tail, 0.0f);
    EXPECT_EQ (processor.engine.engineB.parameters.tail, 0.0f);
    EXPECT_FALSE (processor.engine.spillover);
    EXPECT_EQ (processor.engine.seriesRouting, 0);
}

TEST (ProcessorBasics, ReportsItsFixedProperties)
{
    MarovelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Marovel Reverb");
    EXPECT_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    // Pins the name of b_algo's default choice.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("b_algo"))->getCurrentChoiceName(),
               "Cathedral");
}

TEST (ProcessorAllocation, CounterSeesAllocationsOnThisThreadOnly)
{
    // A fresh counter sees only the allocations made after it is created; make_unique<int> costs
    // exactly one.
    ScopedAllocationCount counter;
    auto boxed = std::make_unique<int> (1);
    EXPECT_EQ (counter.count(), 1u);

    // Starting a thread costs this thread the same whatever the thread's body
    // allocates: only the calling thread's allocations are counted.
    const auto countWhileRunning = [] (int allocationsInBody)
    {
        ScopedAllocationCount c;
        std::thread other ([allocationsInBody]
        {
            for (int i = 0; i < allocationsInBody; ++i)
                auto elsewhere = std::make_unique<int> (i);
        });
        other.join();
        return c.count();
    };
    countWhileRunning (0);  // the C library keeps the first thread's stack and TLS for the next
    // Equal counts for 0 and 100 allocations in the thread's body show that the other thread's
    // allocations are not counted here.
    EXPECT_EQ (countWhileRunning (0), countWhileRunning (100));
}

namespace
{
// Each way of allocating that the audio path could reach, directly or through
// JUCE, with the number of allocations it makes. Pointers escape through a
// volatile, so that the compiler cannot drop an allocation and its release.
struct AllocationCase
{
    const char* name;
    // Makes the allocation and releases it again before returning.
    void (*allocate)();
    // The number of allocations the counter must see while allocate runs.
    std::size_t expected;
};

const void* volatile escaped = nullptr;
// Calling the C allocators through volatile pointers hides which function runs, so the compiler
// cannot remove a matching malloc and free.
void* (*volatile cMalloc) (std::size_t) = std::malloc;
void* (*volatile cCalloc) (std::size_t, std::size_t) = std::calloc;
void* (*volatile cRealloc) (void*, std::size_t) = std::realloc;
void (*volatile cFree) (void*) = std::free;

// Every case frees what it allocates; realloc of a null pointer acts as malloc, and each JUCE
// object releases its storage when the lambda ends.
const AllocationCase allocationCases[] = {
    { "operator new", [] { auto* p = new int (1); escaped = p; delete p; }, 1 },
    { "malloc", [] { cFree (cMalloc (16)); }, 1 },
    { "calloc", [] { cFree (cCalloc (4, 4)); }, 1 },
    { "realloc", [] { cFree (cRealloc (nullptr, 16)); }, 1 },
    { "juce::HeapBlock", [] { juce::HeapBlock<char> block (64); escaped = block.get(); }, 1 },
    { "juce::MemoryBlock", [] { juce::MemoryBlock block (64); escaped = block.getData(); }, 1 },
    { "juce::Array", [] { juce::Array<int> array; array.add (1); escaped = array.data(); }, 1 },
    // The SysEx bytes are built in one block and copied into the message's own.
    { "juce::MidiMessage SysEx", [] { const juce::uint8 data[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
                                      const auto m = juce::MidiMessage::createSysExMessage (data, (int) sizeof (data));
                                      escaped = m.getRawData(); }, 2 },
};
} // namespace

TEST (ProcessorAllocation, CounterSeesOperatorNewAndTheCAllocatorsThatJuceCalls)
{
    for (const auto& c : allocationCases)
    {
        // A new counter for each case, so every count starts from zero.
        ScopedAllocationCount counter;
        c.allocate();
        EXPECT_EQ (counter.count(), c.expected) << c.name;
    }
}

TEST (ProcessorAllocation, AudioBlocksAllocateNothingAfterPrepare)
{
    MarovelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (5);

    // runOneBlock allocates its own buffer here, outside the counted span.
    runOneBlock (processor, 2, 256);  // first block: nothing lazily created later
    // From here on, every allocation on this thread is counted, including any made by the setReal
    // calls inside the loop.
    ScopedAllocationCount counter;
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, random.nextFloat() - 0.5f), buffer.setSample (1, i, random.nextFloat() - 0.5f);
        // Routing, engine A's enable and master bypass change at blocks 50, 100 and 150, so the
        // switching paths are covered by the count too.
        if (block == 50)
            setReal (processor, "routing", 1.0f);
        if (block == 100)
            setReal (processor, "a_enable", 0.0f);
        if (block == 150)
            setReal (processor, "master_bypass", 1.0f);
        // The buffer is refilled before each block because processing overwrites it in place.
        processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (ParameterHandOver, EachSwitchAndTheSpilloverTimingReachTheirOwnField)
{
    // Every switch alone on, then every switch alone off: a field that reads
    // another switch than its own fails in the row where the two differ.
    const char* switchIds[] { "spillover", "master_bypass", "routing", "a_enable", "b_enable", "a_oct_enable", "b_oct_enable" };
    constexpr int numSwitches = 7;

    MarovelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);

    // Rows 0 to 6 turn one switch on alone, and rows 7 to 13 turn one switch off alone.
    for (int row = 0; row < 2 * numSwitches; ++row)
    {
        const bool oneHot = row < numSwitches;
        const int odd = row % numSwitches;
        bool on[numSwitches];
        for (int s = 0; s < numSwitches; ++s)
        {
            // Example: row 2 gives odd 2 and on = {0,0,1,0,0,0,0}; row 9 also gives odd 2, but on
            // = {1,1,0,1,1,1,1}.
            on[s] = (s == odd) == oneHot;
            setReal (processor, switchIds[s], on[s] ? 1.0f : 0.0f);
        }
        // Fade-in and drain time never share a value, and change from row to row.
        const float fadeInMs = 120.0f + 7.0f * (float) row;
        const float tailMs = 1500.0f + 500.0f * (float) row;
        setReal (processor, "spill_fade_in", fadeInMs);
        setReal (processor, "spill_tail_ms", tailMs);
        runOneBlock (processor);

        SCOPED_TRACE ((oneHot ? "only on: " : "only off: ") + std::string (switchIds[odd]));
        const auto& engine = processor.engine;
        EXPECT_EQ (engine.spillover, on[0]);
        EXPECT_EQ (engine.masterBypass, on[1]);
        // seriesRouting is an integer, expected to be 1 when routing is on and 0 when it is off.
        EXPECT_EQ (engine.seriesRouting, on[2] ? 1 : 0);
        EXPECT_EQ (engine.engineA.parameters.enabled, on[3]);
        EXPECT_EQ (engine.engineB.parameters.enabled, on[4]);
        EXPECT_EQ (engine.engineA.parameters.octaveEnabled, on[5]);
        EXPECT_EQ (engine.engineB.parameters.octaveEnabled, on[6]);

        // The expected tail uses the spillover switch of this row and is compared exactly with
        // each engine's field.
        const float tail = spilloverTailAmount (on[0], tailMs);
        for (const auto* e : { &engine.engineA, &engine.engineB })
        {
            EXPECT_EQ (e->spillover, on[0]);
            // Both engines' banks must cache the same timings, compared exactly.
            EXPECT_EQ (e->bank.cachedFadeInMs, fadeInMs);
            EXPECT_EQ (e->bank.cachedTailMs, tailMs);
            EXPECT_EQ (e->parameters.tail, tail);
        }
    }
}

// Events that cannot be a Control or Program Change (SysEx, notes, clock) pass
// through a block without allocating, like the controllers themselves.
TEST (ProcessorAllocation, BlocksCarryingMidiAllocateNothing)
{
    MarovelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    // Only the first byte is set explicitly; the other 63 are zero.
    const juce::uint8 sysExData[64] = { 0x7d };
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysExData, (int) sizeof (sysExData)), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 14, 40), 1);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 2);
    midi.addEvent (juce::MidiMessage::midiClock(), 3);
    // A second, 3-byte SysEx is built from the start of the same data.
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysExData, 3), 4);
    processor.processBlock (buffer, midi);  // first calls may set up JUCE's own listener lists

    // Ten more blocks carrying the same events must not allocate at all.
    ScopedAllocationCount counter;
    for (int block = 0; block < 10; ++block)
        processor.processBlock (buffer, midi);
    EXPECT_EQ (counter.count(), 0u);
    // a_decay is expected at 0.315 after these blocks, the value this test ties to the controller
    // event at sample 1.
    EXPECT_FLOAT_EQ (real (processor, "a_decay"), 0.315f);
}
