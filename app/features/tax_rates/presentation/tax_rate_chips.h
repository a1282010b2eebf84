#pragma once

#include "core/utils/number.h"
#include "features/tax_rates/domain/tax_choices.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

// One selectable tax rate: "CGST (9%)"; on, it is tinted and bordered in the brand colour with a
// check before its text. The change fades over 150 ms.
class TaxRateChip : public QAbstractButton {
    Q_OBJECT
public:
    // `rateId` empty makes the outlined "Add tax rate" chip.
    TaxRateChip(const QString &text, const QString &rateId, QWidget *parent = nullptr);
    QString rateId() const { return _rateId; }
    bool isOn() const { return _on; }
    void setOn(bool on, bool animate = true);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _rateId;
    bool _on = false;
    qreal _t = 0; // 0 off, 1 on
    QVariantAnimation *_fade;
};

// The tax choices as a wrapping row of chips, with the total under them. It keeps no selection of
// its own: a tap calls `onToggle` with the chip's key and the owner answers with `setSelection`.
class TaxRateChips : public QWidget {
    Q_OBJECT
public:
    TaxRateChips(const QList<TaxChoices::Chip> &choices, std::function<void(const QString &key)> onToggle,
                 std::function<void()> onAdd = {}, QWidget *parent = nullptr);

    void setSelection(const QSet<QString> &selected, const Number &total);
    QList<TaxRateChip *> chips() const { return _chips; }
    TaxRateChip *addChip() const { return _add; }
    QString totalText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    // Places the chips in rows `width` wide; returns the height they take.
    int _flow(int width, bool move) const;

    QLabel *_caption;
    QList<TaxRateChip *> _chips;
    TaxRateChip *_add = nullptr;
    QLabel *_total;
};
