#pragma once

#include <cstdint>
#include <memory>

#include "sui/Engine.h"

namespace sui {

// The id of a turn step a widget added for itself (Engine::addTurnStep); -1 when none runs. A copy
// of the widget starts without one: the step is the original's, and the copy's end must not
// remove it.
struct OwnTurnStep {
    int id { -1 };
    OwnTurnStep() = default;
    OwnTurnStep(const OwnTurnStep&) {}
    OwnTurnStep& operator=(const OwnTurnStep&) { return *this; }
};

// Starts `owner`'s step in its `slot`: `step(owner)` runs in every turn and `pace(owner)` bounds how
// long a resting loop may leave it. The step holds the owner weakly and ends itself once the owner
// is gone or has started another step in the same slot. Nothing starts while one runs, or for an
// owner no shared pointer holds.
template <class Owner, class Step, class Pace>
void startOwnTurnStep(Owner& owner, OwnTurnStep Owner::*slot, Step step, Pace pace)
{
    const auto weak = owner.weak_from_this();
    if ((owner.*slot).id >= 0 || weak.expired() || !Engine::running())
        return;
    auto id = std::make_shared<int>(-1);
    (owner.*slot).id = engine().addTurnStep(
        [weak, id, slot, step] {
            auto self = std::dynamic_pointer_cast<Owner>(weak.lock());
            if (!self || ((*self).*slot).id != *id) {
                engine().removeTurnStep(*id);
                return;
            }
            step(*self);
        },
        [weak, pace]() -> uint64_t {
            auto self = std::dynamic_pointer_cast<Owner>(weak.lock());
            return self ? pace(*self) : Engine::kNoPace;
        });
    *id = (owner.*slot).id;
}

}  // namespace sui
