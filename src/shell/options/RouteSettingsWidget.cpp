#include "shell/options/RouteSettingsWidget.h"

#include "widgets/UiText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kNoSettingsText = 40611;

} // namespace

RouteSettingsWidget::RouteSettingsWidget(QWidget* parent, bool withNote) : QWidget(parent)
{
    if (!withNote)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(ui::text(kNoSettingsText), this));
    layout->addStretch();
}

} // namespace quillon
