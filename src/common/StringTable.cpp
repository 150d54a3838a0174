#include "common/StringTable.h"

#include "common/Cp1252.h"

#include <unordered_map>

namespace quillon::StringTable {

namespace {

struct Entry
{
    int id;
    const char* utf8;
};

// Each subsystem keeps its texts in its own list, written in UTF-8 for readability.
constexpr Entry kEntries[] = {
#include "common/strings/common.inc"
#include "common/strings/compose.inc"
#include "common/strings/gateway.inc"
#include "common/strings/phonebook.inc"
#include "common/strings/queue.inc"
#include "common/strings/shell.inc"
#include "common/strings/strip.inc"
};

const std::unordered_map<int, std::string>& table()
{
    static const std::unordered_map<int, std::string> map = [] {
        std::unordered_map<int, std::string> m;
        for (const Entry& e : kEntries)
            m.emplace(e.id, Cp1252::fromUtf8(e.utf8));
        return m;
    }();
    return map;
}

} // namespace

std::string text(int id)
{
    auto it = table().find(id);
    return it == table().end() ? std::string() : it->second;
}

bool has(int id)
{
    return table().count(id) != 0;
}

} // namespace quillon::StringTable
