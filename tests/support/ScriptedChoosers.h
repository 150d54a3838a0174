#pragma once

#include "widgets/Choosers.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

// File dialogs answered from a list; every request is kept for the test to look at.
class ScriptedChoosers : public Choosers
{
public:
    struct Request
    {
        bool save;
        FileDialogRequest request;
    };

    ScriptedChoosers() : m_previous(Choosers::install(this)) {}
    ~ScriptedChoosers() override
    {
        Choosers::install(m_previous);
        EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " file dialog answers were never asked for";
    }

    void answer(std::optional<FileDialogChoice> choice) { m_answers.push_back(std::move(choice)); }
    // A cancelled dialog.
    void answer(std::nullopt_t) { m_answers.push_back(std::nullopt); }
    void answer(const std::string& path, bool option = false)
    {
        answer(FileDialogChoice{QString::fromStdString(path), option});
    }

    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        ADD_FAILURE() << "plain open chooser";
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        ADD_FAILURE() << "plain save chooser";
        return std::nullopt;
    }
    std::optional<QString> folder(QWidget*, const QString&, const QString&) override
    {
        ADD_FAILURE() << "folder chooser";
        return std::nullopt;
    }
    // The colour chooser answers pickedColour (none: cancelled) and remembers the colour it opened on.
    std::optional<QColor> pickedColour;
    QColor openedOnColour;
    std::optional<QColor> colour(QWidget*, const QColor& initial) override
    {
        openedOnColour = initial;
        return pickedColour;
    }
    std::optional<FileDialogChoice> openFileFor(QWidget*, const FileDialogRequest& request) override
    {
        return next(false, request);
    }
    std::optional<FileDialogChoice> saveFileFor(QWidget*, const FileDialogRequest& request) override
    {
        return next(true, request);
    }

    std::vector<Request> requests;

private:
    std::optional<FileDialogChoice> next(bool save, const FileDialogRequest& request)
    {
        requests.push_back({save, request});
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        auto choice = m_answers.front();
        m_answers.pop_front();
        return choice;
    }

    std::deque<std::optional<FileDialogChoice>> m_answers;
    Choosers* m_previous;
};

} // namespace quillon::test
