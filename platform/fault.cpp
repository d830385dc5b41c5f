/*
 * Keeps one countdown per fault: arming sets it, queries lower it while it is positive, and
 * reaching zero fires once.
 */
#include "platform/fault.h"

namespace qx::platform {

namespace {
int g_countdown[static_cast<int>(Fault::kCount)] = {};
}

void ArmFault(Fault fault, int nth) {
    g_countdown[static_cast<int>(fault)] = nth;
}

void DisarmAllFaults() {
    for (int& c : g_countdown) c = 0;
}

bool FaultHit(Fault fault) {
    int& c = g_countdown[static_cast<int>(fault)];
    if (c <= 0) return false;
    return --c == 0;
}

}  // namespace qx::platform
