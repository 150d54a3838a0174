#include "shell/DataFolder.h"

#include <mutex>

namespace quillon {

namespace {

// Read from the send worker as well as from the windows.
std::mutex g_lock;
std::string g_folder;
bool g_set = false;

} // namespace

bool DataFolder::Set(const std::string& folder)
{
    std::lock_guard lock(g_lock);
    if (g_set)
        return false;
    g_folder = folder;
    g_set = true;
    return true;
}

std::string DataFolder::Get()
{
    std::lock_guard lock(g_lock);
    return g_folder;
}

bool DataFolder::IsSet()
{
    std::lock_guard lock(g_lock);
    return g_set;
}

void DataFolder::Clear()
{
    std::lock_guard lock(g_lock);
    g_folder.clear();
    g_set = false;
}

} // namespace quillon
