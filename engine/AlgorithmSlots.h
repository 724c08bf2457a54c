#pragma once

#include "engine/algorithms/BloomReverb.h"
#include "engine/algorithms/CathedralReverb.h"
#include "engine/algorithms/CloudReverb.h"
#include "engine/algorithms/DividedReverb.h"
#include "engine/algorithms/EphemeralReverb.h"
#include "engine/algorithms/ExpandReverb.h"
#include "engine/algorithms/HallReverb.h"
#include "engine/algorithms/InfiniteReverb.h"
#include "engine/algorithms/ModulationReverb.h"
#include "engine/algorithms/PlateReverb.h"
#include "engine/algorithms/ReverbAlgorithm.h"
#include "engine/algorithms/RoomReverb.h"
#include "engine/algorithms/SpiralReverb.h"
#include "engine/algorithms/SpringReverb.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>

// Index of an algorithm object inside one engine. This is not the order of
// the "algo" choice list: algorithmSlotForChoice maps one to the other, and no
// slot number leaves the engine.
enum AlgorithmSlot : std::int32_t
{
    cathedralSlot = 0,
    springSlot,
    ephemeralSlot,
    plateSlot,
    cloudSlot,
    roomSlot,
    infiniteSlot,
    hallSlot,
    spiralSlot,
    expandSlot,
    modulationSlot,
    dividedSlot,
    bloomSlot,
};

inline constexpr int algorithmSlotCount = 13;

// The algorithm type of every slot, in slot order.
using AlgorithmTypes = std::tuple<CathedralReverb, SpringReverb, EphemeralReverb, PlateReverb,
                                  CloudReverb, RoomReverb, InfiniteReverb, HallReverb,
                                  SpiralReverb, ExpandReverb, ModulationReverb, DividedReverb,
                                  BloomReverb>;

template <std::size_t Slot>
using AlgorithmAt = std::tuple_element_t<Slot, AlgorithmTypes>;

static_assert (std::tuple_size_v<AlgorithmTypes> == algorithmSlotCount);

// Slot of each "algo" choice index (choice order: Spring, Plate, Ephemeral,
// Cathedral, Cloud, Room, Infinite, Hall, Spiral, Expand, Modulation, Divided, Bloom).
inline constexpr std::array<std::uint32_t, algorithmSlotCount> algorithmSlotForChoice {
    1, 3, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12
};

// Gain applied to each slot's wet output so that all algorithms sit at a
// similar level; indexed by slot.
inline constexpr std::array<float, algorithmSlotCount> algorithmOutputTrim {
    0.578f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.735f, 0.536f, 0.474f, 0.833f, 0.669f, 0.453f, 1.0f
};

namespace algorithm_slots_detail
{
template <typename Types> struct Holders;

template <typename... Types>
struct Holders<std::tuple<Types...>>
{
    static_assert ((isReverbAlgorithm<Types> && ...),
                   "every algorithm type needs the full member interface and must be trivially copyable");

    using Pointers = std::tuple<Types*...>;
    using Owners = std::tuple<std::unique_ptr<Types>...>;
    static constexpr std::array<std::size_t, sizeof... (Types)> sizes { sizeof (Types)... };
};
} // namespace algorithm_slots_detail

// One typed, non-owning pointer per slot, and one owning pointer per slot.
using AlgorithmPointers = algorithm_slots_detail::Holders<AlgorithmTypes>::Pointers;
using AlgorithmOwners = algorithm_slots_detail::Holders<AlgorithmTypes>::Owners;

// Size in bytes of each slot's object, in slot order.
inline constexpr auto algorithmObjectSizes = algorithm_slots_detail::Holders<AlgorithmTypes>::sizes;

// Calls f with the object of the given slot; any slot outside 1..12 gives slot 0.
template <typename Function>
inline void visitAlgorithm (const AlgorithmPointers& p, int slot, Function&& f)
{
    switch (slot)
    {
        case 1:  f (*std::get<1> (p)); break;
        case 2:  f (*std::get<2> (p)); break;
        case 3:  f (*std::get<3> (p)); break;
        case 4:  f (*std::get<4> (p)); break;
        case 5:  f (*std::get<5> (p)); break;
        case 6:  f (*std::get<6> (p)); break;
        case 7:  f (*std::get<7> (p)); break;
        case 8:  f (*std::get<8> (p)); break;
        case 9:  f (*std::get<9> (p)); break;
        case 10: f (*std::get<10> (p)); break;
        case 11: f (*std::get<11> (p)); break;
        case 12: f (*std::get<12> (p)); break;
        default: f (*std::get<0> (p)); break;
    }
}

// Calls f with every slot's object, in slot order.
template <typename Function>
inline void forEachAlgorithm (const AlgorithmPointers& p, Function&& f)
{
    std::apply ([&f] (auto*... objects) { (f (*objects), ...); }, p);
}
