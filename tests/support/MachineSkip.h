// A case that cannot run on this machine, for want of something outside the program (a program or library not
// installed, a right the user lacks, a file system's feature, a driver's), skips with SKIP_ON_THIS_MACHINE() << why:
// the run lists it as skipped, with its reason. Any other skip is a case that must run: its program fails
// (tests/test_main.cpp).
//
// What it names must be something a machine the project names has (the one scripts/setup.sh makes, under the
// sessions CTest gives it), so that the case runs there. A case that skips for what those sessions take away on
// purpose (the software renderer CTest forces, the X server it starts without shared memory) runs on no machine and
// checks nothing: test the choice such a case meant to see through a seam that runs everywhere instead.
#pragma once

#include <gtest/gtest.h>

inline constexpr char cMachineSkipMark[] = "on this machine: ";

#define SKIP_ON_THIS_MACHINE() GTEST_SKIP() << cMachineSkipMark
