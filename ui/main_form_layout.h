#pragma once

#include <memory>

class QWidget;

// The form description can only give fonts in points, which depend on the screen's resolution,
// while the window's captions are laid out for pixel heights. Every widget under root (root
// included) that carries the dynamic property "pixelSize" gets its font set to that many pixels,
// keeping the family, weight and the other attributes it already has. Run it once right after
// setupUi.
void applyFormFonts(QWidget *root);

// The bare form as the description builds it (fonts applied), with no behaviour behind it: for
// looking at the layout without the window class.
std::unique_ptr<QWidget> createMainFormLayout();
