// A case that cannot run on this machine, for want of something outside the program (a program or library not
// installed, a right the user lacks, a file system's feature, a driver's), skips with SKIP_ON_THIS_MACHINE() << why:
// the run lists it as skipped, with its reason. Any other skip is a case that must run: its program fails
// (tests/test_main.cpp).
#pragma once

#include <gtest/gtest.h>

inline constexpr char cMachineSkipMark[] = "on this machine: ";

#define SKIP_ON_THIS_MACHINE() GTEST_SKIP() << cMachineSkipMark
