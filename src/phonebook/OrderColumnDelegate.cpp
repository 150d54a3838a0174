/*
 * Paints a table cell as a small centred picture chosen by the number the model gives under
 * OrderRole. Both pictures are rendered once in the constructor; paint has the style draw an
 * ordinary empty cell and puts the picture on top. A value without a picture leaves just the
 * background.
 */
#include "phonebook/OrderColumnDelegate.h"

#include "phonebook/PhoneBookTableModel.h"
#include "widgets/AppIcons.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace quillon {

namespace {

// Space left and right of the picture, like the text margin of an ordinary cell.
int horizontalMargin(const QStyleOptionViewItem& option)
{
    // The option may come without a widget; the application's style then stands in.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
}

} // namespace

OrderColumnDelegate::OrderColumnDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      m_firstToLast(AppIcons::render(QStringLiteral("ordine-first.svg"), QSize(kPictureSize, kPictureSize))),
      m_lastToFirst(AppIcons::render(QStringLiteral("ordine-last.svg"), QSize(kPictureSize, kPictureSize)))
{
}

const QPixmap& OrderColumnDelegate::Picture(int ordine) const
{
    switch (ordine) {
    case 1:
        return m_firstToLast;
    case 0:
        return m_lastToFirst;
    default:
        // m_none is never assigned and so stays a null pixmap, which paint tests for.
        return m_none;
    }
}

void OrderColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The background, selection and focus as any other cell, without the text.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Has to follow initStyleOption, which fills in the text from the model.
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QVariant value = index.data(PhoneBookTableModel::OrderRole);
    // Checked before the conversion: an invalid value would turn into 0 and show the last-to-first
    // picture.
    if (!value.isValid())
        return;
    const QPixmap& picture = Picture(value.toInt());
    if (picture.isNull())
        return;
    const QSize size(kPictureSize, kPictureSize);
    // In a 40 x 20 cell at the origin the picture lands at (14, 4).
    const QRect target = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
    painter->drawPixmap(target, picture);
}

QSize OrderColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int margin = horizontalMargin(option);
    return QSize(kPictureSize + 2 * margin, kPictureSize + 2);
}

} // namespace quillon
