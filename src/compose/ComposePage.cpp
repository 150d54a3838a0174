#include "compose/ComposePage.h"

namespace quillon {

ComposePage::ComposePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("composePage"));
}

bool ComposePage::HandleCommand(int)
{
    return false;
}

} // namespace quillon
