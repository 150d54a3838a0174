#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillon {

// The small HTML-like markup of the about box, parsed into a flat list of pieces, each with the style
// in force where it stands. Known tags: font (color='r,g,b', size), br, a (href, style='u'),
// img (src='#N': picture number N), vspace (size). Other tags are dropped, their content kept; text is
// only ever text (no tag inside an attribute or a number can become markup).
class MarkupDocument
{
public:
    static constexpr int kDefaultSize = 12;
    static constexpr int kMaxSize = 200;
    static constexpr int kMaxSpace = 1000;

    enum class Kind { Text, Picture, LineBreak, VerticalSpace };

    struct Style
    {
        QColor color = Qt::black;
        int size = kDefaultSize; // pixels
        QString link;            // target of the enclosing a element, empty outside one
        bool underline = false;
        bool operator==(const Style&) const = default;
    };

    struct Item
    {
        Kind kind = Kind::Text;
        QString text;    // Text
        int picture = 0; // Picture: the number after '#'
        int space = 0;   // VerticalSpace: pixels
        Style style;
    };

    static MarkupDocument parse(const QString& markup);

    const std::vector<Item>& items() const { return m_items; }
    // Link targets in order of appearance, each once.
    QStringList links() const;
    // Picture numbers in order of appearance.
    std::vector<int> pictures() const;
    // The text as shown, a line break as "\n" (pictures and spaces leave nothing).
    QString plainText() const;

private:
    std::vector<Item> m_items;
};

} // namespace quillon
