#include "api/default_folder.h"

#include <cstring>

#include "platform/path.h"
#include "platform/registry.h"
#include "platform/windows_directory.h"
#include "util/wide.h"

namespace qx {

namespace {
constexpr size_t kWorkingUnits = 2048;
constexpr uint32_t kRegistryBytes = 2048;  // half the working buffer: it always ends in NUL
}  // namespace

uint32_t DefaultFolderResolver(char16_t* buffer, uint32_t capacity) {
    char16_t working[kWorkingUnits] = {};
    platform::RegistryValueReader(u"SOFTWARE\\TALVERN\\QXDirectory", u"QXPLVPath", working,
                                  kRegistryBytes);
    const size_t len = WLen(working);
    // A stored folder as long as the capacity or longer cannot be held whole;
    // a cut path names another folder, so it counts as absent.
    if (len >= 1 && len < capacity) {
        std::memcpy(buffer, working, (len + 1) * sizeof(char16_t));
        return capacity;
    }

    const uint32_t w = platform::WindowsDirectoryProvider()(buffer, capacity);
    if (w == 0) return 0;
    const char16_t sep = platform::PathSeparator();
    const char16_t sub[] = {sep,  u'T', u'a', u'l', u'v', u'e', u'r',
                            u'n', sep,  u'P', u'L', u'V', 0};
    const uint32_t sub_len = 12;
    if (w + sub_len >= capacity) return 0;
    std::memcpy(buffer + w, sub, sizeof sub);
    return w + sub_len + 1;
}

}  // namespace qx
