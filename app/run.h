// How the program runs without a screen (TARVO_FRONT_END=headless) and how it ends: its main
// code on a program thread with the console front end, then, once every program thread has
// ended, what must not outlive the program (an office it started) ends before the process does.
#pragma once

#include <functional>

#include "platform/ui/headless.h"

namespace app {

// Runs `program` as the program's main code and returns the exit code (0). `alongside`, when
// given, runs on a thread of its own with the front end while the program does (a test acting
// as the operator of the real program).
int runWithoutScreen(const std::function<void()>& program,
                     const std::function<void(ui::HeadlessFrontEnd&)>& alongside = {});

// The end of every run of the program, with or without a screen: ends what the program
// started and must not outlive it, while everything that needs still stands.
void endProgram();

}  // namespace app
