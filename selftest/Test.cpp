/*
 * Holds the timing switch that every test has; it starts off.
 */
#include "selftest/Test.h"

Test::Test() : myTiming(false) {}

Test::~Test() = default;

void Test::setTiming(bool on) { myTiming = on; }

bool Test::isTiming() const { return myTiming; }
