#pragma once

#include "shell/CommandTarget.h"

#include <QWidget>

namespace quillon {

// The first page of the main window, "Composizione messaggi": the message being written, its
// recipients and the commands that queue it.
class ComposePage : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    explicit ComposePage(QWidget* parent = nullptr);

    bool HandleCommand(int id) override;
};

} // namespace quillon
