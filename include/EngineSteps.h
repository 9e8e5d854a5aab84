#ifndef ORVEX_ENGINESTEPS_H
#define ORVEX_ENGINESTEPS_H

// Calls into engine members that a build may not provide yet.
//
// ORVEX_ROOM_STEP(expr) makes a callable of the room `r` whose call is
// well-formed only when `expr` is. IfBuilt calls it when it is and returns
// whether it did; ValueIfBuilt returns its value, or the fallback. A program
// can so name each step of its run and tell plainly which steps this build
// lacks, instead of pretending that they ran.

#include <type_traits>
#include <utility>

#define ORVEX_ROOM_STEP(expr) [](auto& r) -> decltype(expr) { return expr; }

// True when the engine provides what step uses.
template <class Room, class Step>
constexpr bool IsBuilt(const Step&) {
    return std::is_invocable_v<Step, Room&>;
}

// Runs step on room when the engine provides it; true when it ran.
template <class Room, class Step>
bool IfBuilt(Room& room, Step step) {
    if constexpr (std::is_invocable_v<Step, Room&>) {
        step(room);
        return true;
    } else {
        (void)room;
        (void)step;
        return false;
    }
}

// The value of step on room, or fallback when the engine does not provide it.
template <class Room, class Step, class T>
T ValueIfBuilt(Room& room, Step step, T fallback) {
    if constexpr (std::is_invocable_v<Step, Room&>) {
        return static_cast<T>(step(room));
    } else {
        (void)room;
        (void)step;
        return fallback;
    }
}

#endif
