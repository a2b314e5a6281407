#pragma once
// Twips, the unit of the window layouts: 1440 per inch, 15 per pixel at 96 dpi.

#include <QRect>
#include <QWidget>

namespace tv {

constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

QRect twipsRect(int left, int top, int width, int height);
void placeTwips(QWidget& widget, int left, int top, int width, int height);

}  // namespace tv
