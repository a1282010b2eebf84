#pragma once

#include "features/services/domain/service.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

// One service of the rate card with a tick box: name, description on one line, the rate with its
// unit at the right. A tap, Space or Enter toggles it; a ticked tile has a brand border and rate.
class ServiceCheckTile : public QWidget {
    Q_OBJECT
public:
    // The rate is written in `currency`, the business's.
    ServiceCheckTile(Service service, bool selected, std::function<void()> onToggle, const QString &currency = QStringLiteral("INR"),
                     QWidget *parent = nullptr);

    const Service &service() const { return _service; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // "₹1,500.00" and, under it, "/ sq ft" when there is a unit.
    QString rateText() const;
    QString unitText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    Service _service;
    QString _currency;
    bool _selected;
    std::function<void()> _onToggle;
    bool _hovered = false;
    QVariantAnimation *_blend; // 0 = not ticked, 1 = ticked
};
