#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// Pixel looks at what the window shows, rendered offscreen.

// Pure red ink, as the status line's failures and notes are drawn (the edges that blend into the
// background are left out, so the count does not depend on where a glyph's edge falls).
inline bool isRedInk(QRgb pixel) {
    return qRed(pixel) >= 200 && qGreen(pixel) <= 90 && qBlue(pixel) <= 90;
}
// Any dark ink (text in black or in a colour) on a light background.
inline bool isInk(QRgb pixel) {
    return qGray(pixel) < 128;
}

template <typename Pick> int countPixels(const QImage &image, const QRect &area, Pick pick) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += pick(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The smallest rectangle that holds every picked pixel of the area (null when there is none).
template <typename Pick> QRect pixelBounds(const QImage &image, const QRect &area, Pick pick) {
    QRect bounds;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (pick(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The widget as it shows inside its window, in the window's pixels.
inline QImage windowImage(QWidget *window) {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
inline QRect placeInWindow(const QWidget *widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The label's text laid out at the label's width in the label's font, with room enough below:
// what the label would show if nothing were cut off.
inline QImage uncutLabelImage(const QLabel *label) {
    QLabel free;
    free.setFont(label->font());
    free.setTextFormat(label->textFormat());
    free.setWordWrap(label->wordWrap());
    free.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    free.setText(label->text());
    free.resize(label->width(), 1000);
    return free.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
