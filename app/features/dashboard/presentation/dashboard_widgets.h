#pragma once

#include "core/widgets/header_band.h"
#include "features/dashboard/domain/dashboard_stats.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>

class QLabel;
class StatusChip;

// The greeting band at the top of the dashboard: greeting, owner's name (or "Dashboard"), business
// name, and the logo at the right.
class HeroBanner : public HeaderBand {
    Q_OBJECT
public:
    explicit HeroBanner(const QString &greeting, QWidget *parent = nullptr);
    void setBusiness(const QString &ownerName, const QString &businessName);
    QString greeting() const;
    QString ownerText() const;
    QString businessText() const;

private:
    QLabel *_greeting;
    QLabel *_owner;
    QLabel *_business;
};

// One figure: icon on a tinted square, grey label, bold value. A value too long for its place
// beside the icon is set smaller, then across the tile under the icon; only past that is it cut.
class StatTile : public QWidget {
    Q_OBJECT
public:
    StatTile(const QString &label, const QString &icon, const QColor &color, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString label() const { return _label; }
    QString value() const { return _value; }
    // The value as drawn at the tile's present width.
    QString shownValue() const;
    QSize sizeHint() const override { return {160, 88}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct ValuePlace {
        QRectF rect;
        QFont font;
        QString text;
    };
    ValuePlace _valuePlace() const;

    QString _label;
    QString _icon;
    QColor _color;
    QString _value;
};

// The four figure tiles in two rows of two.
class StatsGrid : public QWidget {
    Q_OBJECT
public:
    explicit StatsGrid(QWidget *parent = nullptr);
    void setStats(const DashboardStats &stats);
    StatTile *thisMonth() const { return _thisMonth; }
    StatTile *outstanding() const { return _outstanding; }
    StatTile *clients() const { return _clients; }
    StatTile *overdue() const { return _overdue; }

private:
    StatTile *_thisMonth;
    StatTile *_outstanding;
    StatTile *_clients;
    StatTile *_overdue;
};

// A gradient card that starts something new.
class QuickAction : public QAbstractButton {
    Q_OBJECT
public:
    QuickAction(const QString &title, const QString &subtitle, const QString &icon, const QColor &from,
                const QColor &to, QWidget *parent = nullptr);
    QString subtitle() const { return _subtitle; }
    QSize sizeHint() const override { return {200, 112}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _subtitle;
    QString _icon;
    QColor _from;
    QColor _to;
};

// One recent document: accent bar, icon, number and client, total and status chip.
class ActivityCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit ActivityCard(const RecentItem &item, QWidget *parent = nullptr);
    const RecentItem &item() const { return _item; }
    QColor accent() const { return _accent; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    RecentItem _item;
    QColor _accent;
    QLabel *_client;
};

// Shown when there are neither invoices nor quotations yet.
class EmptyRecent : public QWidget {
    Q_OBJECT
public:
    explicit EmptyRecent(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
