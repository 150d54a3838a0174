#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace quillon {

// Draws the "Ordine" cell of the phonebook list as one of two 12 x 12 pictures: parts sent from the
// first to the last (ordine 1) or from the last to the first (ordine 0). The cell's text is not drawn.
class OrderColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kPictureSize = 12;

    explicit OrderColumnDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The picture of an ordine value (null when the value has none).
    const QPixmap& Picture(int ordine) const;

private:
    QPixmap m_firstToLast;
    QPixmap m_lastToFirst;
    QPixmap m_none;
};

} // namespace quillon
