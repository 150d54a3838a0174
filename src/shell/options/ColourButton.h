#pragma once

#include <QPushButton>

#include <cstdint>

namespace quillon {

// A flat button showing a colour in its inner area, 2 pixels inside the frame; a click opens the
// system's colour chooser on that colour and takes what the user picks.
class ColourButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr);

    // 0x00BBGGRR, as the options store colours.
    uint32_t Colour() const { return m_colour; }
    void SetColour(uint32_t bgr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose();

    uint32_t m_colour = 0;
};

} // namespace quillon
