#pragma once

#include "queue/QueuePicture.h"

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

namespace quillon {

// Draws the queue tree's rows with their state pictures: the model names a picture by its number, this
// turns it into the icon. A row without a picture (the last detail lines) keeps an empty one, so that
// every detail line's text starts in the same column.
class QueuePictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kPictureSize = 16;

    explicit QueuePictureDelegate(QObject* parent = nullptr);

    // The picture as an icon, drawn afresh from the program's resources.
    static QIcon icon(QueuePicture picture);
    // The resource name of a picture (":/icons/<name>").
    static const char* resource(QueuePicture picture);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Drawn once per picture for the delegate's life: a big queue shows the same ten pictures thousands
    // of times. Kept by the delegate, so that no picture outlives the application object.
    mutable QHash<int, QIcon> m_icons;
    QIcon m_blank;
};

} // namespace quillon
