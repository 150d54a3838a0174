#pragma once

namespace quillon {

// Asks the system to back the program's heap with huge pages where it can. A long-time user's data
// (100,000 contacts and archived messages) is tens of megabytes of small blocks made at start-up; in
// 4 KiB pages most of that time goes to page faults. Call once, first thing in main. Does nothing where
// the system has no such pages.
void PreferHugePagesForHeap();

} // namespace quillon
