#pragma once

#include "queue/QueuePicture.h"

#include <QStyledItemDelegate>

class QIcon;

namespace quillon {

// Draws the queue tree's rows with their state pictures: the model names a picture by its number, this
// turns it into the icon. A row without a picture (the last detail lines) keeps an empty one, so that
// every detail line's text starts in the same column.
class QueuePictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kPictureSize = 16;

    explicit QueuePictureDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // The picture as an icon, drawn from the program's resources.
    static QIcon icon(QueuePicture picture);
    // The resource name of a picture (":/icons/<name>").
    static const char* resource(QueuePicture picture);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace quillon
