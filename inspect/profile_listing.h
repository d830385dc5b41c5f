// What the profile service sees in a file, line by line, listed by its own line
// rules (profile/profile_rules.h): for tools that explain a resource file. The
// service itself never calls this.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace qx {

constexpr size_t kNoIndex = static_cast<size_t>(-1);

struct ProfileSectionHeader {
    size_t line;       // 1-based; a line ends at LF
    std::string name;  // as the service compares it (profile_rules.h, SectionName)
    bool read;         // the section the service reads for the name asked
};

struct ProfileKeyLine {
    size_t line;
    size_t section;     // index into sections; kNoIndex before the first header
    std::string key;    // blanks trimmed
    std::string value;  // as the service keeps it: blanks trimmed, quotes on, not cut
    bool has_value;     // false for a line without "=": it answers the default
    bool in_view;       // inside the section the service reads
    bool answers;       // in_view, and the first line of its key ignoring ASCII case
};

struct ProfileInspection {
    bool bom = false;  // EF BB BF, skipped
    std::vector<ProfileSectionHeader> sections;
    std::vector<ProfileKeyLine> keys;  // every key line of the file; comments left out
    size_t view = kNoIndex;            // index of the section read; kNoIndex when none matched
    size_t view_keys = 0;              // keys of the view that answer with a value

    // Index into keys of the line that answers `key` as a host passes it
    // (blanks around it trimmed, ASCII case ignored); kNoIndex when none does.
    size_t Answer(const std::string& key) const;

    std::unordered_map<std::string, size_t> by_folded_key;  // answering lines, by folded key
};

// Lists the file's bytes as the service reads them when asked for `section`.
ProfileInspection InspectProfile(const char* bytes, size_t size, const char* section);

// The bytes the service hands out for a kept value into a buffer of `cap`
// bytes (the NUL included): quotes removed, cut to cap - 1.
std::string ProfileValue(const std::string& kept, size_t cap);

}  // namespace qx
