// Failure seams: tests arm a platform service to fail at its Nth use, so
// that every failure path can be driven without a broken machine.
#pragma once

namespace qx::platform {

enum class Fault {
    kFileOpen,
    kFileRead,
    kRegistry,
    kWindowsDirectory,
    kConversion,
    kFileWrite,    // a write into a file the qxres command stages
    kFileReplace,  // the rename that puts a staged file in its place
    kCount
};

// Arms `fault` to fire at its `nth` use from now (1 = the next one); 0 disarms.
void ArmFault(Fault fault, int nth);
void DisarmAllFaults();

// Called by the services' fronts (file.cpp, registry.cpp, ...) at each use,
// never by the OS files: true when this use must fail.
bool FaultHit(Fault fault);

}  // namespace qx::platform
