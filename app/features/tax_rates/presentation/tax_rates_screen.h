#pragma once

#include "features/tax_rates/domain/tax_rate.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AsyncView;
class QLabel;
class Router;

// One tax rate in the list: the name over its "Default" and "Inactive" tags, the rate at the right,
// an edit strip at the right edge. Painted in one go; a tap anywhere runs `onTap`.
class TaxRateCard : public QWidget {
    Q_OBJECT
public:
    TaxRateCard(TaxRate rate, std::function<void()> onTap, QWidget *parent = nullptr);
    const TaxRate &rate() const { return _rate; }
    // What the tag row shows, in order.
    QStringList tags() const;
    QString rateText() const { return _rate.rate.toString() + QStringLiteral("%"); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    TaxRate _rate;
    std::function<void()> _onTap;
    bool _hovered = false;
};

// "n tax rate(s)", or "No tax rates yet".
QString taxRateCountLine(qsizetype count);

// The business's named tax rates ("/tax-rates", opened from the settings), with the add button.
class TaxRatesScreen : public QWidget {
    Q_OBJECT
public:
    explicit TaxRatesScreen(Router &router, QWidget *parent = nullptr);

    AsyncView *view() const { return _view; }
    QLabel *countLine() const { return _count; }

private:
    QWidget *_buildHeader();
    QWidget *_list(const QList<TaxRate> &rates);

    QPointer<Router> _router;
    QLabel *_count;
    AsyncView *_view;
};
