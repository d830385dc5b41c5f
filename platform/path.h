// Joining a folder and a file name into a fixed 260-unit path buffer.
#pragma once
#include <cstddef>

namespace qx::platform {

constexpr size_t kMaxPathUnits = 260;  // path buffers: 259 units and the NUL

// '\\' on Windows, '/' on POSIX.
char16_t PathSeparator();

// Appends `name` to the folder held in `path` (a buffer of kMaxPathUnits):
// one separator between them unless the folder already ends with one, the
// name alone when the folder is empty. When the result would exceed 259 units
// the buffer is emptied and false returned, so that no cut path is opened.
bool PathAppend(char16_t* path, const char16_t* name);
// The same when the lengths are known: `folder` units in `path`, `n` in `name`.
bool PathAppend(char16_t* path, size_t folder, const char16_t* name, size_t n);

// True when `path` names no folder at all (no separator of either kind, no
// drive).
bool IsBareName(const char16_t* path);

// Where the system's profile service looks for a path without a folder
// (Windows: the Windows directory; POSIX: the current directory): gives the
// path to open, `path` itself or the one written into `room` (kMaxPathUnits),
// and its length in `units`; null when it cannot be formed.
const char16_t* ResolveProfilePath(const char16_t* path, char16_t* room, size_t& units);

}  // namespace qx::platform
