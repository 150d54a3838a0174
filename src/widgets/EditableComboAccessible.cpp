#include "widgets/EditableComboAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

namespace quillon {

namespace {

QAccessibleInterface* editableComboFactory(const QString& className, QObject* object)
{
    // Asked for the most derived class first, before Qt's own factory for "QComboBox".
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo && combo->isEditable() ? new EditableComboAccessible(combo) : nullptr;
}

} // namespace

EditableComboAccessible::EditableComboAccessible(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

void EditableComboAccessible::Install()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(editableComboFactory);
    installed = true;
}

QComboBox* EditableComboAccessible::combo() const
{
    return static_cast<QComboBox*>(widget());
}

QString EditableComboAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    // The name given to the box, else its label's text (QAccessibleWidget looks for the buddy).
    return QAccessibleWidget::text(t);
}

QAccessible::State EditableComboAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.expandable = true;
    s.expanded = combo()->view() && combo()->view()->isVisible();
    return s;
}

// The list that drops down, then the field that is typed in.
int EditableComboAccessible::childCount() const
{
    return (combo()->view() ? 1 : 0) + (combo()->lineEdit() ? 1 : 0);
}

QAccessibleInterface* EditableComboAccessible::child(int index) const
{
    QAbstractItemView* view = combo()->view();
    if (view && index == 0)
        return QAccessible::queryAccessibleInterface(view);
    if (combo()->lineEdit() && index == (view ? 1 : 0))
        return QAccessible::queryAccessibleInterface(combo()->lineEdit());
    return nullptr;
}

int EditableComboAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QStringList EditableComboAccessible::actionNames() const
{
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void EditableComboAccessible::doAction(const QString& actionName)
{
    if (actionName == showMenuAction() || actionName == pressAction()) {
        if (combo()->view() && combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

} // namespace quillon
