#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours: one dark navy-and-gold scheme that every component draws
// in. Program-wide constants, made during static initialisation and never changed.
namespace palette
{
inline const juce::Colour engineA        { 0xFFE6D74Au };  // engine "Rev A", tone 0
inline const juce::Colour engineB        { 0xFF5DC3D1u };  // engine "Rev B", tone 1
inline const juce::Colour accent         { 0xFFBDB133u };  // outlines, value fills, glows
inline const juce::Colour accentDark     { 0xFF80772Fu };
inline const juce::Colour accentBright   { 0xFFE0D462u };  // tone 2, lit text, slider thumb
inline const juce::Colour menuBackground { 0xFF071A2Bu };
inline const juce::Colour panel          { 0xFF0A1C2Du };  // card fill
inline const juce::Colour pressed        { 0xFF0E2236u };
inline const juce::Colour background     { 0xFF04121Fu };
inline const juce::Colour lcdBackground  { 0xFF050A12u };
inline const juce::Colour lcdFrame       { 0xFF1C2A39u };
inline const juce::Colour lcdText        { 0xFFF4F1D8u };
inline const juce::Colour track          { 0xFF1C2F44u };
inline const juce::Colour ledGreen       { 0xFF5DD39Eu };
inline const juce::Colour text           { 0xFFF1EBADu };
inline const juce::Colour textMuted      { 0xFF8D9AACu };
inline const juce::Colour textDim        { 0xFF5E6D80u };  // tone 3 and any other tone
inline const juce::Colour knobTrack      { 0xFF1A2738u };
inline const juce::Colour ledAmber       { 0xFFE0A040u };

// Not palette entries, but drawn in several places: the faint gold rule of card
// outlines and section captions (always at this alpha).
inline constexpr juce::uint32 hairlineArgb = 0xFFC7BA45u;
inline constexpr float hairlineAlpha = 0.08f;
} // namespace palette
