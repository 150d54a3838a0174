#include "shell/FunctionKeyFilter.h"
#include "widgets/CommandIds.h"

#include <QKeyEvent>
#include <QWidget>

namespace quillon {

FunctionKeyFilter::FunctionKeyFilter(Poster poster, QObject* parent)
    : QObject(parent), m_poster(std::move(poster))
{
}

int FunctionKeyFilter::CommandFor(int key)
{
    switch (key) {
    case Qt::Key_F1:
        return CommandId::kHelp;
    case Qt::Key_F2:
        return CommandId::kQueueMessage;
    case Qt::Key_F3:
        return CommandId::kSendNow;
    case Qt::Key_F4:
        return CommandId::kAddContact;
    default:
        return 0;
    }
}

bool FunctionKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // A release always follows its press, so a new release is never taken for a step of the last.
        m_lastEvent = nullptr;
        m_lastKey = 0;
        m_lastWidget = nullptr;
        return false;
    }
    // Events reach the window first, then its widgets; the widgets' turn is counted, so that a key
    // sent straight to a widget counts too.
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (key->isAutoRepeat())
        return false;
    const int command = CommandFor(key->key());
    if (command == 0)
        return false;

    // A step of the climb goes to a parent of the widget before, with the same key.
    const bool climbing = key == m_lastEvent && key->key() == m_lastKey && m_lastWidget &&
                          widget != m_lastWidget && widget->isAncestorOf(m_lastWidget);
    m_lastEvent = key;
    m_lastKey = key->key();
    m_lastWidget = widget;
    if (!climbing && m_poster)
        m_poster(command);
    return false;
}

} // namespace quillon
