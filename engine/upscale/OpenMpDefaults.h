#pragma once

namespace tl {

// The settings the upscaler's OpenMP threads start with where the user has set none: they sleep at
// a barrier rather than spin, since spinning takes the processor from the window, the encoder and
// every other program, and there are no more of them than processorsAllowed().
//
// OpenMP reads its settings from the environment once, as its library starts, and the C library
// takes its environment from the kernel's just before, after anything of the program's own could
// change it. So the program's pre-initialisation, given the kernel's arguments and environment,
// starts the program again at once with the settings added and a note of what it added; nothing
// has run by then. Where it cannot (no /proc), OpenMP keeps its own defaults.
void chooseOpenMpDefaults(char** arguments, char** environment);

// Once every library has started: takes away what chooseOpenMpDefaults() added, so that programs
// this one starts choose their own.
void forgetOpenMpDefaults();

} // namespace tl
