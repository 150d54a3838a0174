/*
 * Supplies the icon and the one-line text for each row of the queue tree. When a row is prepared
 * for display, initStyleOption() reads its picture number from the model and looks it up in the
 * icon cache, and only a number not yet cached goes through icon(), which gets its file name from
 * resource(). A row without a number gets the blank icon made in the constructor.
 */
#include "queue/QueuePictureDelegate.h"

#include "queue/QueueTreeModel.h"
#include "widgets/AppIcons.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>

namespace quillon {

const char* QueuePictureDelegate::resource(QueuePicture picture)
{
    switch (picture) {
    case QueuePicture::Waiting:
        return "queue-waiting.svg";
    case QueuePicture::Disabled:
        return "queue-disabled.svg";
    case QueuePicture::Failed:
        return "queue-failed.svg";
    case QueuePicture::Sending:
        return "queue-sending.svg";
    case QueuePicture::Folder:
        return "queue-folder.svg";
    case QueuePicture::Sent:
        return "queue-sent.svg";
    case QueuePicture::TimeLine:
        return "queue-time.svg";
    case QueuePicture::SenderLine:
        return "queue-sender.svg";
    case QueuePicture::NumberLine:
        return "queue-number.svg";
    case QueuePicture::WaitingWithTime:
        return "queue-waiting-time.svg";
    }
    // Reached only by a number outside the enumeration, which the cast in initStyleOption() lets
    // through.
    return "queue-disabled.svg";
}

QueuePictureDelegate::QueuePictureDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    QPixmap blank(kPictureSize, kPictureSize);
    blank.fill(Qt::transparent);
    m_blank = QIcon(blank);
}

QIcon QueuePictureDelegate::icon(QueuePicture picture)
{
    QIcon icon;
    const QString name = QString::fromLatin1(resource(picture));
    // With a picture size of 16 this draws 16, 24, 32 and 48 pixels, so that scaled screens find a
    // sharp one. A size that cannot be drawn is left out.
    for (int side : {kPictureSize, kPictureSize * 3 / 2, 2 * kPictureSize, 3 * kPictureSize}) {
        const QPixmap pixmap = AppIcons::render(name, QSize(side, side));
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

void QueuePictureDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant picture = index.data(QueueTreeModel::PictureRole);
    if (picture.isValid()) {
        auto it = m_icons.find(picture.toInt());
        if (it == m_icons.end())
            it = m_icons.insert(picture.toInt(), icon(static_cast<QueuePicture>(picture.toInt())));
        option->icon = *it;
    } else {
        option->icon = m_blank;
    }
    // Set for blank icons too: without it the style would reserve no room and the text would move
    // left.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(kPictureSize, kPictureSize);
    // Rows are one line high: a text of several lines shows its line ends as marks, not cut at the first.
    // (The base class has turned each line feed into a line separator.)
    static const QString mark = QString::fromUtf8(" \u00b6 ");
    option->text.replace(QLatin1String("\r\n"), mark);
    option->text.replace(QChar::LineSeparator, mark);
    option->text.replace(QLatin1Char('\n'), mark);
}

} // namespace quillon
