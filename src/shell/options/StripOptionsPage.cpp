#include "shell/options/StripOptionsPage.h"

#include "shell/options/OptionsForm.h"
#include "strip/AppBarWindow.h"
#include "widgets/UiText.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kTop = 1;
constexpr int kBottom = 3;
// Said where the strip cannot dock (no X11 session): it opens as a normal window.
constexpr int kCannotDockText = 36018;

} // namespace

StripOptionsPage::StripOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_showStrip(newCheckBox(kShowStripBox, QStringLiteral("Visualizza DEDEravu"))),
      m_autoHide(newCheckBox(kAutoHideBox, QStringLiteral("Nascondi automaticamente"))),
      m_alwaysOnTop(newCheckBox(kAlwaysOnTopBox, QStringLiteral("Sempre in primo piano"))),
      m_top(newRadio(kTopRadio, QStringLiteral("In cima allo schermo"))),
      m_bottom(newRadio(kBottomRadio, QStringLiteral("In fondo allo schermo"))),
      m_position(new QButtonGroup(this))
{
    m_position->addButton(m_top);
    m_position->addButton(m_bottom);
    auto* group = new QGroupBox(QStringLiteral("Posizione predefinita:"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_top->setParent(group);
    m_bottom->setParent(group);
    groupLayout->addWidget(m_top);
    groupLayout->addWidget(m_bottom);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_showStrip);
    layout->addWidget(m_autoHide);
    layout->addWidget(m_alwaysOnTop);
    layout->addWidget(group);
    if (!AppBarWindow::CanDock()) {
        auto* note = new QLabel(ui::text(kCannotDockText), this);
        note->setObjectName(QStringLiteral("stripDockNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addStretch();

    // The button's state, not the mouse: keyboard and assistive tools choose the same way.
    connect(m_position, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
        if (checked)
            m_defPos = button == m_top ? kTop : kBottom;
    });
}

void StripOptionsPage::Load(const OptionsForm& form)
{
    m_showStrip->setChecked(form.showStrip);
    m_autoHide->setChecked(form.autoHide);
    m_alwaysOnTop->setChecked(form.alwaysOnTop);
    m_defPos = form.defPos;
    // An exclusive group cannot show neither button: it is opened for the moment of setting them.
    m_position->setExclusive(false);
    m_top->setChecked(m_defPos == kTop);
    m_bottom->setChecked(m_defPos == kBottom);
    m_position->setExclusive(true);
}

void StripOptionsPage::Store(OptionsForm& form) const
{
    form.showStrip = m_showStrip->isChecked();
    form.autoHide = m_autoHide->isChecked();
    form.alwaysOnTop = m_alwaysOnTop->isChecked();
    form.defPos = m_defPos;
}

} // namespace quillon
