// What has to happen before the process ends, whichever way it ends: the end of main, or a
// halt (a box that ends the program). A library registers a step when it starts something
// that must not outlive the program (an office process with its folder); the program runs
// them while everything they need still stands, before the process's exit takes down the
// libraries' own state.
#pragma once

#include <functional>

namespace core {

// Registers a step; the steps run once each, the last registered first.
void atProgramEnd(std::function<void()> step);

// Runs the steps registered and not yet run. Safe to call more than once and from any thread;
// a step registered while they run runs too.
void runProgramEnd();

}  // namespace core
