#pragma once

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

}  // namespace sui
