#include "delivery/web/WebServiceCatalog.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "common/SystemErrorText.h"
#include "delivery/web/WebServiceDescriptionReader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace quillon {

namespace {

constexpr int kUnreadableFile = 40660;
constexpr int kNameTaken = 40659;
constexpr int kTooLarge = 40662;

bool sameName(const std::string& a, const std::string& b)
{
    return Cp1252::equalsIgnoringCase(a, b);
}

} // namespace

WebServiceCatalog::Result WebServiceCatalog::LoadFolder(const std::string& folder)
{
    Result result;
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".ini" && entry.is_regular_file(ec))
            files.push_back(path.string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes;
        if (in) {
            bytes.resize(kLongestFile + 1);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<size_t>(in.gcount()));
        }
        if (!in && !in.eof()) {
            const int error = errno;
            result.problems.push_back(
                {file, 0, {}, StringTable::filled(kUnreadableFile, {SystemErrorText::Of(error)})});
            continue;
        }
        if (bytes.size() > kLongestFile) {
            result.problems.push_back({file, 0, {}, StringTable::text(kTooLarge)});
            continue;
        }
        WebServiceDescriptionReader::Result read = WebServiceDescriptionReader::Read(bytes, file);
        for (DescriptionProblem& p : read.problems)
            result.problems.push_back(std::move(p));
        if (!read.description)
            continue;
        const auto same =
            std::find_if(result.services.begin(), result.services.end(), [&](const WebServiceDescription& d) {
                return sameName(d.name, read.description->name);
            });
        if (same != result.services.end()) {
            result.problems.push_back(
                {file, 0, "name", StringTable::filled(kNameTaken, {read.description->name})});
            continue;
        }
        result.services.push_back(std::move(*read.description));
    }
    return result;
}

WebServiceCatalog::Result WebServiceCatalog::Load(const std::string& programFolder,
                                                  const std::string& dataFolder,
                                                  const std::vector<std::string>& takenNames)
{
    Result shared = programFolder.empty() ? Result{} : LoadFolder(programFolder + "/" + kFolderName);
    Result own;
    if (!dataFolder.empty() && dataFolder != programFolder)
        own = LoadFolder(dataFolder + "/" + kFolderName);

    Result result;
    result.problems = std::move(shared.problems);
    result.problems.insert(result.problems.end(), own.problems.begin(), own.problems.end());
    std::vector<WebServiceDescription> all = std::move(own.services);
    for (WebServiceDescription& d : shared.services) {
        const bool overridden =
            std::any_of(all.begin(), all.end(), [&](const auto& o) { return sameName(o.name, d.name); });
        if (!overridden)
            all.push_back(std::move(d));
    }
    for (WebServiceDescription& d : all) {
        const bool taken = std::any_of(takenNames.begin(), takenNames.end(),
                                       [&](const std::string& n) { return sameName(n, d.name); });
        if (taken) {
            result.problems.push_back({d.file, 0, "name", StringTable::filled(kNameTaken, {d.name})});
            continue;
        }
        result.services.push_back(std::move(d));
    }
    std::sort(result.services.begin(), result.services.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char x, char y) {
                                                return Cp1252::foldCase(static_cast<unsigned char>(x)) <
                                                       Cp1252::foldCase(static_cast<unsigned char>(y));
                                            });
    });
    return result;
}

} // namespace quillon
