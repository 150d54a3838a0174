#pragma once

#include "common/Cp1252.h"
#include "queue/LoadReport.h"
#include "queue/SaveReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::test {

// A save report as lines (UTF-8), in the order told: "failed: <text>" for a file not written, "refused:
// <text>" for one the store would not write over.
inline std::vector<std::string> linesOf(const SaveReport& report)
{
    std::vector<std::string> out;
    for (const SendNotice& notice : report.Notices())
        out.push_back((notice.kind == SendNotice::Kind::SaveFailed ? "failed: " : "refused: ") +
                      Cp1252::toUtf8(notice.detail));
    return out;
}

// A load report as lines (UTF-8): what the start could not write anew (as above), "unreadable: <path>
// (<reason>)" for each file that could not be read, "damaged: <text>" for each damaged file, then one
// "not sent" for each archive record found in another state.
inline std::vector<std::string> linesOf(const LoadReport& report)
{
    std::vector<std::string> out = linesOf(report.Rewrite());
    for (const UnreadableFile& file : report.Unreadable())
        out.push_back("unreadable: " + file.Path() + " (" + Cp1252::toUtf8(file.Reason()) + ")");
    for (const LoadReport::DamagedFile& file : report.Damaged())
        out.push_back("damaged: " + Cp1252::toUtf8(LoadReport::DamagedText(file)));
    for (int i = 0; i < report.ArchiveNotSent(); ++i)
        out.push_back("not sent");
    return out;
}

// As many lines as parts, each line holding its part.
inline ::testing::AssertionResult eachHolds(const std::vector<std::string>& lines,
                                            const std::vector<std::string>& parts)
{
    bool ok = lines.size() == parts.size();
    for (size_t i = 0; ok && i < parts.size(); ++i)
        ok = lines[i].find(parts[i]) != std::string::npos;
    if (ok)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "expected " << parts.size() << " line(s) holding:";
    for (const std::string& part : parts)
        failure << "\n  " << part;
    failure << "\ngot " << lines.size() << ":";
    for (const std::string& line : lines)
        failure << "\n  " << line;
    return failure;
}

} // namespace quillon::test
