#include "ui/main_form_layout.h"

#include "ui_main_form.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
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

// Gives a widget its pixel size the moment the description sets the property, right after the
// widget was made and before its children are: its children are then made in that font. Set once
// the form stood, each of its 38 sizes ran through every widget below it again, a font change
// event for each, and a child's own size had to be set after its parent's.
class PixelFontsAsBuilt final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::DynamicPropertyChange && watched->isWidgetType() &&
            static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "pixelSize")
            applyPixelSize(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void setupMainForm(Ui::MainForm &ui, QWidget *form) {
    PixelFontsAsBuilt fonts;
    QCoreApplication::instance()->installEventFilter(&fonts);
    ui.setupUi(form);
    QCoreApplication::instance()->removeEventFilter(&fonts);
}

std::unique_ptr<QWidget> createMainFormLayout() {
    auto form = std::make_unique<QWidget>();
    Ui::MainForm ui;
    setupMainForm(ui, form.get());
    return form;
}
