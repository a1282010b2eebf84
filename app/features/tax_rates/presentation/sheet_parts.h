#pragma once

// The parts the catalogue's add/edit sheets share: the icon and title at the top, small headings
// between groups of fields, and the switch row.

#include <QAbstractButton>
#include <QString>

#include <functional>

class QWidget;

// A brand-coloured on/off switch, ringed while it has the focus.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget *parent = nullptr);
    // The 46 × 26 track with room around it for the focus ring.
    QSize sizeHint() const override { return {46 + 2 * ringGap, 26 + 2 * ringGap}; }
    static constexpr int ringGap = 3;

protected:
    void paintEvent(QPaintEvent *) override;
    // A switch reached by the keyboard comes into view in its scrolling page, row and all.
    void focusInEvent(QFocusEvent *) override;
};

namespace sheetparts {

QWidget *titleRow(const QString &icon, const QString &title);
QWidget *subHeading(const QString &text);
// The label and its explanation at the left, the switch (returned through `button`) at the right.
QWidget *switchRow(const QString &label, const QString &explanation, QAbstractButton **button);
// A busy callback that disables `button` (when there is one) while an action runs.
std::function<void(bool)> disableWhileBusy(QWidget *button);

} // namespace sheetparts
