#pragma once

#include <type_traits>
#include <utility>

// The member functions every reverb algorithm type has, with these exact
// signatures. There is no base class and nothing virtual: the algorithm bank
// holds one pointer per type and picks the call with a switch on the slot.
//
//   void prepare (float sampleRate);   clears every ring and state, scales the
//                                      lengths to the rate, resets the targets
//   void process (float inL, float inR, float& outL, float& outR);
//                                      one stereo sample: dry x input plus
//                                      wet x reverb, the algorithm's own mix
//   void setDecay (float), setPot1 (float), setPot2 (float),
//        setWet (float), setDry (float), setPredelay (float), setDamping (float)
//
// Each type is a plain structure that holds all its delay memory inside
// itself, with no pointer to other memory, so that a byte copy of an object is
// a complete copy of its state: the bank restores an algorithm to its
// post-prepare image that way.
namespace reverb_algorithm_detail
{
template <typename T, typename = void>
struct HasMembers : std::false_type {};

template <typename T>
struct HasMembers<T, std::void_t<
    decltype (std::declval<T&>().prepare (0.0f)),
    decltype (std::declval<T&>().process (0.0f, 0.0f, std::declval<float&>(), std::declval<float&>())),
    decltype (std::declval<T&>().setDecay (0.0f)),
    decltype (std::declval<T&>().setPot1 (0.0f)),
    decltype (std::declval<T&>().setPot2 (0.0f)),
    decltype (std::declval<T&>().setWet (0.0f)),
    decltype (std::declval<T&>().setDry (0.0f)),
    decltype (std::declval<T&>().setPredelay (0.0f)),
    decltype (std::declval<T&>().setDamping (0.0f))>> : std::true_type {};
} // namespace reverb_algorithm_detail

template <typename T>
inline constexpr bool isReverbAlgorithm =
    reverb_algorithm_detail::HasMembers<T>::value
    && std::is_trivially_copyable_v<T>
    && std::is_default_constructible_v<T>;
