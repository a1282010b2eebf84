#pragma once

#include "features/services/domain/service.h"

#include <QColor>
#include <QWidget>

#include <functional>

// The card's accent, from the unit: square measures indigo, running feet green, counts teal, weights
// amber, anything else the brand colour (the first rule that matches wins: "Sq. Mtr" is square).
QColor serviceAccent(const QString &unit);
// "CGST 9% + SGST 9%" from the components, else "18% GST" from the whole rate and the tax label.
QString serviceTaxTag(const Service &service, const QString &taxLabel);

// One service of the rate card: name (and "Inactive"), description, price per unit with its tax and
// HSN/SAC tags. Painted in one go, so a hundred of them build quickly; a tap anywhere runs `onTap`.
class ServiceCard : public QWidget {
    Q_OBJECT
public:
    ServiceCard(Service service, QString currency, QString taxLabel, std::function<void()> onTap,
                QWidget *parent = nullptr);

    const Service &service() const { return _service; }
    QColor accent() const { return _accent; }
    // The price line as shown: the amount, then " / " and the unit when there is one.
    QString priceText() const;
    QString taxTag() const { return serviceTaxTag(_service, _taxLabel); }
    // The description as drawn: at most two lines, the second cut with an ellipsis.
    QStringList descriptionLines(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    qreal _contentWidth(int width) const;

    Service _service;
    QString _currency;
    QString _taxLabel;
    QColor _accent;
    std::function<void()> _onTap;
    bool _hovered = false;
};
