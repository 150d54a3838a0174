#pragma once

#include "converter/FieldMappingDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

namespace quillon::test {

// A file of tests/converter_gui/fixtures.
inline std::string converterGuiFixture(const std::string& name)
{
    const char* folder = std::getenv("QUILLON_FIXTURES");
    return std::string(folder ? folder : "fixtures") + "/" + name;
}

// The mapping dialog opened for real each time it is asked for: a step works it through its drop-downs
// and closes it, as a person would.
class ScriptedMapping
{
public:
    using Step = std::function<void(FieldMappingDialog&)>;

    ScriptedMapping()
    {
        m_previous = FieldMappingDialog::SetRunner([this](FieldMappingDialog& dialog) {
            ++asked;
            if (m_steps.empty()) {
                ADD_FAILURE() << "unexpected mapping dialog";
                dialog.reject();
                return;
            }
            dialog.show();
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(dialog);
        });
    }
    ~ScriptedMapping()
    {
        FieldMappingDialog::SetRunner(std::move(m_previous));
        EXPECT_TRUE(m_steps.empty()) << "the mapping dialog was asked for less often than expected";
    }
    ScriptedMapping(const ScriptedMapping&) = delete;
    ScriptedMapping& operator=(const ScriptedMapping&) = delete;

    void then(Step step) { m_steps.push_back(std::move(step)); }

    int asked = 0;

private:
    std::deque<Step> m_steps;
    FieldMappingDialog::Runner m_previous;
};

// Every one-line label and every button on show gets the width its text needs (at any scale).
inline void expectNothingClipped(QWidget& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        const bool oneLine = label && !label->wordWrap();
        if (oneLine || qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_GE(widget->width(), widget->sizeHint().width())
                << widget->objectName().toStdString() << " " << widget->metaObject()->className();
        }
    }
}

// Picks the entry of that text in a field's drop-down.
inline void choose(FieldMappingDialog& dialog, int field, const QString& column)
{
    QComboBox* box = dialog.choice(field);
    const int index = box->findText(column);
    ASSERT_GE(index, 0) << column.toStdString();
    box->setCurrentIndex(index);
}

// Name, surname and number from the columns of the "Nome;Cognome;Cellulare" fixture, then OK.
inline void chooseNameSurnameNumber(FieldMappingDialog& dialog)
{
    choose(dialog, FieldMapping::kNome, QStringLiteral("Nome"));
    choose(dialog, FieldMapping::kCognome, QStringLiteral("Cognome"));
    choose(dialog, FieldMapping::kNumero, QStringLiteral("Cellulare"));
    dialog.accept();
}

} // namespace quillon::test
