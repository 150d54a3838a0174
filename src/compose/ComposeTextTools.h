#pragma once

#include <string>

class QWidget;

namespace quillon {

class SmsRecord;
class CommandMenus;

// The compose page's text tools: the two compression commands and the template commands with their
// "M&odelli" submenus.
class ComposeTextTools
{
public:
    ComposeTextTools(std::string programFolder, std::string dataFolder, CommandMenus* menu, QWidget* parent);

    // Refills the load and delete submenus from the templates file, sorted by name.
    void RebuildTemplateMenus();

    // Compression and template commands; true when id is one of them. changed is set when the
    // message's header, text or signature changed.
    bool HandleCommand(int id, SmsRecord& message, bool& changed);

    // The abbreviation list in the program folder.
    static constexpr const char* kSubstitutionsFile = "substs.txt";

private:
    void saveTemplate(const SmsRecord& message);
    bool loadTemplate(int id, SmsRecord& message);
    void deleteTemplate(int id);
    // The template name an item of one of the submenus stands for; empty when there is none.
    std::string templateName(int id) const;

    std::string m_programFolder;
    std::string m_dataFolder;
    CommandMenus* m_menu = nullptr;
    QWidget* m_parent = nullptr;
};

} // namespace quillon
