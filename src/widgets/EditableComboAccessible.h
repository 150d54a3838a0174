#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace quillon {

// What assistive tools see of an editable combo box. Qt's own interface names such a box by the text it
// holds on Linux, so that once "Firma:" holds a signature the box is read as that signature; here the
// name stays the label's (or the name given to the box) and the text is its value.
class EditableComboAccessible : public QAccessibleWidget
{
public:
    explicit EditableComboAccessible(QComboBox* combo);

    // Every editable combo box made from now on gets this interface. Once, after the QApplication.
    static void Install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QComboBox* combo() const;
};

} // namespace quillon
