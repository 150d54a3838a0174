#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// The program's texts by number (Windows-1252). A control's tooltip is the entry of its id.
namespace StringTable {

// The text of an entry; empty when the table has none.
std::string text(int id);
bool has(int id);
// The text of an entry with its "%s" and "%d" markers replaced, in order, by the values. One pass: the
// texts may come from a language pack and the values from the user, so neither is used as a format
// and a value holding a marker stays as it is. Markers without a value stay; extra values are unused.
std::string filled(int id, std::initializer_list<std::string_view> values);

// The numbers of every entry of the table in force, in ascending order.
std::vector<int> ids();

// Puts another table in force for the rest of the run (a language pack). Texts are Windows-1252.
// Called at start-up, before any other thread reads the table.
void replaceWith(std::unordered_map<int, std::string> entries);

} // namespace StringTable
} // namespace quillon
