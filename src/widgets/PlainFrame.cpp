#include "widgets/PlainFrame.h"

#include <QFrame>

namespace quillon {

void UsePlainFrame(QFrame* frame)
{
    // By the frame's own name, so that no child (a label, a list's header) takes the border too.
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("plainFrame"));
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid palette(mid); }").arg(frame->objectName()));
}

} // namespace quillon
