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
    return "queue-disabled.svg";
}

QIcon QueuePictureDelegate::icon(QueuePicture picture)
{
    // Drawn once per picture and run: a big queue shows the same ten pictures thousands of times.
    static QHash<int, QIcon> cache;
    const int number = static_cast<int>(picture);
    auto it = cache.find(number);
    if (it == cache.end()) {
        QIcon icon;
        const QString name = QString::fromLatin1(resource(picture));
        for (int side : {kPictureSize, kPictureSize * 3 / 2, 2 * kPictureSize, 3 * kPictureSize}) {
            const QPixmap pixmap = AppIcons::render(name, QSize(side, side));
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
        it = cache.insert(number, icon);
    }
    return *it;
}

void QueuePictureDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    static const QIcon blank = [] {
        QPixmap pixmap(kPictureSize, kPictureSize);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    const QVariant picture = index.data(QueueTreeModel::PictureRole);
    option->icon = picture.isValid() ? icon(static_cast<QueuePicture>(picture.toInt())) : blank;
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
