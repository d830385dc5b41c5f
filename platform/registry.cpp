// The machine-wide setting's front: the fault seam before the system's read.
#include "platform/registry.h"

#include "platform/fault.h"
#include "platform/os.h"

namespace qx::platform {

int RegistryValueReader(const char16_t* key_path, const char16_t* value_name, void* data,
                        uint32_t size_bytes) {
    if (FaultHit(Fault::kRegistry)) return 0;
    return os::ReadRegistryValue(key_path, value_name, data, size_bytes);
}

}  // namespace qx::platform
