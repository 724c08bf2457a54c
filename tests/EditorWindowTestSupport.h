#pragma once

#include "EditorTestSupport.h"
#include "support/MessagePump.h"
#include "support/UpdaterTestSupport.h"

#include "editor/MarovelEditor.h"
#include "plugin/PluginProcessor.h"
#include "updater/UpdateServer.h"

#include <memory>

namespace editortest
{
// Nothing listens on port 9 of the loopback address: an editor's automatic
// update check fails at once instead of reaching the real server.
inline const char* const unreachableUpdateServer = "http://127.0.0.1:9";

// Waits until the application's update checker has no job running, so that
// the next editor's automatic check really starts.
inline void waitForUpdateCheckerToFinish()
{
    auto& checker = marovel::updater::MarovelUpdateChecker::getInstance();
    EXPECT_TRUE (marovel::testing::pumpMessagesUntil ([&] { return ! checker.isThreadRunning(); }));
    marovel::testing::dispatchPendingMessages();
}

// A processor with its editor, as the standalone app makes them.
struct EditorFixture
{
    marovel::testing::ScopedEnvironmentVariable updateServer { marovel::updater::updateServerEnvironmentVariable,
                                                               unreachableUpdateServer };
    MarovelAudioProcessor processor;
    std::unique_ptr<MarovelAudioProcessorEditor> editor { std::make_unique<MarovelAudioProcessorEditor> (processor) };

    ~EditorFixture()
    {
        editor.reset();
        waitForUpdateCheckerToFinish();
    }

    float realValue (const juce::String& id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    void setRealValue (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};
} // namespace editortest

namespace editortest
{
// A short description of a control for failure messages.
inline juce::String describeControl (const juce::Component& c)
{
    if (auto* knob = dynamic_cast<const LabeledKnob*> (&c))
        return "knob '" + knob->captionLabel.getText() + "'";
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return "button '" + button->getButtonText() + "' (" + button->getName() + ")";
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
        return "box '" + box->getText() + "'";
    return "control '" + c.getName() + "'";
}

// Every visible control a user can operate, at any depth: knobs as a whole,
// buttons, boxes, sliders and the resize corner; hidden components and their
// children are left out.
inline void collectInteractiveControls (juce::Component& parent, juce::Array<juce::Component*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (dynamic_cast<LabeledKnob*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr
            || dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
            || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            found.add (child);
        else
            collectInteractiveControls (*child, found);
    }
}
} // namespace editortest
