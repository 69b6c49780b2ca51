#pragma once

#include <memory>

class QWidget;
namespace Ui {
class MainForm;
}

// Builds the form from its description. The description can only give fonts in points, which
// depend on the screen's resolution, while the window's captions are laid out for pixel heights:
// every widget that carries the dynamic property "pixelSize" gets its font set to that many pixels,
// keeping the family, weight and the other attributes it already has.
void setupMainForm(Ui::MainForm &ui, QWidget *form);

// The bare form as the description builds it (fonts applied), with no behaviour behind it: for
// looking at the layout without the window class.
std::unique_ptr<QWidget> createMainFormLayout();
