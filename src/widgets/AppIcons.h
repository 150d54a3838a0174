#pragma once

#include <QIcon>
#include <QPixmap>

namespace quillon {

// The program's pictures, drawn from its own SVG resources. Each call renders afresh (the pictures
// are small), so nothing outlives the application object.
class AppIcons
{
public:
    static constexpr int kProfilePictureSize = 48;

    // The window and program icon, in every size the desktop asks for.
    static QIcon windowIcon();
    // The picture of a profile that has none of its own, 48 x 48.
    static QPixmap defaultProfilePicture();
    // The wide logos of the about box.
    static QPixmap makerLogo();
    static QPixmap programLogo();

    // One resource (":/icons/<name>") in every size the desktop asks for.
    static QIcon icon(const QString& name);
    // Renders one resource (":/icons/<name>") at the given size in device-independent pixels, sharp on
    // high-density screens. Null when the resource is missing.
    static QPixmap render(const QString& name, QSize size);
};

} // namespace quillon
