#pragma once

#include "common/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quillon::fuzz {

// The input as text, and its first byte as the choice of what to do with the rest.
struct Input
{
    uint8_t mode = 0;
    std::string_view rest;

    Input(const uint8_t* data, size_t size)
    {
        const std::string_view all(reinterpret_cast<const char*>(data), size);
        if (!all.empty()) {
            mode = static_cast<uint8_t>(all[0]);
            rest = all.substr(1);
        }
    }
};

// Stops the fuzzer with a report when a property of the code under test does not hold.
inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

// A folder of this process's own for readers that take paths; emptied by the caller as needed and
// removed when the process ends.
class ScratchFolder
{
public:
    static const std::string& Path()
    {
        static ScratchFolder folder;
        return folder.m_path;
    }

    // Writes the bytes to a file of the folder and returns its path.
    static std::string Write(const std::string& name, std::string_view bytes)
    {
        const std::string path = Path() + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Removes whatever the code under test left in the folder.
    static void Clear()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Path(), ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    std::string m_path;
};

// Message boxes answer at once and say nothing: a damaged file is expected here.
class SilentMessageBox : public MessageBox
{
public:
    Answer show(const std::string&, const std::string&, Icon, Buttons buttons) override
    {
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
    }

    static void Install()
    {
        static SilentMessageBox box;
        MessageBox::install(&box);
    }
};

} // namespace quillon::fuzz
