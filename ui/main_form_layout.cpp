#include "ui/main_form_layout.h"

#include "ui_main_form.h"

#include <QVariant>
#include <QWidget>

namespace {
void applyPixelSize(QWidget *widget) {
    const QVariant size = widget->property("pixelSize");
    if (!size.isValid())
        return;
    QFont font = widget->font();
    font.setPixelSize(size.toInt());
    widget->setFont(font);
}
} // namespace

void applyFormFonts(QWidget *root) {
    // findChildren lists parents before their children, so a child's own size is set after the
    // one it would otherwise inherit.
    applyPixelSize(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        applyPixelSize(child);
}

std::unique_ptr<QWidget> createMainFormLayout() {
    auto form = std::make_unique<QWidget>();
    Ui::MainForm ui;
    ui.setupUi(form.get());
    applyFormFonts(form.get());
    return form;
}
