#pragma once

#include "compose/MessageTextEdit.h"

namespace quillon {

// The strip's message text: one line that scrolls sideways without scroll bars, its parts coloured like
// the compose page's. Enter asks for sending; line breaks typed or pasted become spaces.
class QuickSendTextEdit : public MessageTextEdit
{
    Q_OBJECT
public:
    explicit QuickSendTextEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace quillon
