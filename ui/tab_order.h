#pragma once

#include <QList>

class QWidget;

// The controls under root that take the keyboard focus by Tab, in the order the eye reads them:
// a container (panel, group box, page) is read as one block where it stands, rows top to bottom,
// each row left to right. Controls on pages not shown are listed too, where their page stands.
QList<QWidget *> VisualTabOrder(QWidget *root);

// Sets root's focus chain to VisualTabOrder. Moving a control to another parent puts it at the end
// of the chain, so the window applies it again after every move.
void ApplyVisualTabOrder(QWidget *root);
