#include "shell/UserFolderCheck.h"

#include "common/MessageBox.h"
#include "common/SystemPath.h"
#include "shell/UserProfileTexts.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace quillon {

namespace {

bool isValidName(std::string_view name)
{
    if (name.empty())
        return false;
    // A leading dot marks a hidden folder here (the program folder itself may be ~/.local/share/quillon);
    // "." and ".." still fail through the trailing-dot rule.
    constexpr std::string_view kEdges = "\t .";
    constexpr std::string_view kLeading = "\t ";
    if (kLeading.find(name.front()) != std::string_view::npos ||
        kEdges.find(name.back()) != std::string_view::npos)
        return false;
    constexpr std::string_view kForbidden = "<>:\"/\\|?*";
    for (const char c : name) {
        if (kForbidden.find(c) != std::string_view::npos)
            return false;
        // A line break would not survive users.ini, and a zero byte would cut the path short.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    }
    return true;
}

void warn(int textId, const std::string& path)
{
    MessageBox::ask(UserProfileTexts::withArgument(textId, SystemPath::shown(path)), kTitleAttenzione,
                    MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
}

} // namespace

bool UserFolderCheck::IsValidPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    if (path.size() == 1)
        return true;
    size_t start = 1;
    while (true) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (!isValidName(std::string_view(path).substr(start, end - start)))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool UserFolderCheck::IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool UserFolderCheck::CreateLevels(const std::string& path)
{
    if (path.empty())
        return false;
    size_t slash = path.find('/', 1);
    while (true) {
        const bool last = slash == std::string::npos;
        const std::string level = last ? path : path.substr(0, slash);
        if (!IsFolder(level)) {
            // The data folder holds the phonebook and the stored logins: its owner only.
            ::mkdir(level.c_str(), last ? 0700 : 0777);
            if (!IsFolder(level))
                return false;
        }
        if (last)
            return true;
        slash = path.find('/', slash + 1);
    }
}

bool UserFolderCheck::CheckUserFolder(const std::string& path)
{
    if (!IsValidPath(path)) {
        warn(UserProfileTexts::kFolderInvalid, path);
        return false;
    }
    if (IsFolder(path))
        return true;
    if (MessageBox::ask(
            UserProfileTexts::withArgument(UserProfileTexts::kFolderCreateQuestion, SystemPath::shown(path)),
            kTitleAttenzione, MessageBox::Icon::Question,
            MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return false;
    if (!CreateLevels(path)) {
        warn(UserProfileTexts::kFolderNotCreated, path);
        return false;
    }
    return true;
}

} // namespace quillon
