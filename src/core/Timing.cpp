/*
 * Holds one process-wide Timing; resetTiming assigns fresh defaults over it.
 */
#include "Timing.h"

namespace tarvu {

namespace {
Timing current;
}

Timing& timing() {
    return current;
}

void resetTiming() {
    current = Timing{};
}

} // namespace tarvu
