#pragma once

#include <string>

namespace quillon {

// The data folder in use: the chosen profile's folder, in which every per-user file of the run is
// opened. Start-up sets it once; the management of profiles never changes it. Model classes take
// their folder as an argument; this is where the program's windows get it from.
class DataFolder
{
public:
    // The first call sets the folder and returns true; later calls change nothing and return false.
    static bool Set(const std::string& folder);
    // Empty until set.
    static std::string Get();
    static bool IsSet();
    // Forgets the folder, so that a test can set it again.
    static void Clear();
};

} // namespace quillon
