#pragma once

#include <QString>

class QComboBox;
class QWidget;

// A drop-down in the look of AppTextField: a small muted label over a 48 px rounded box. The box
// keeps `objectName` and `label` as its accessible name.
QWidget *labeledCombo(const QString &label, QComboBox *box, const QString &objectName);

// Fills `box` with every GST state and union territory ("Karnataka (29)", data "29"), after a first
// item with no code when `noneLabel` is given.
void addGstStates(QComboBox *box, const QString &noneLabel = QString());
