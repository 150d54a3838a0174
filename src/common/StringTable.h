#pragma once

#include <string>

namespace quillon {

// The program's texts by number (Windows-1252). A control's tooltip is the entry of its id.
namespace StringTable {

// The text of an entry; empty when the table has none.
std::string text(int id);
bool has(int id);

} // namespace StringTable
} // namespace quillon
