#pragma once

#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTime>

// The four figures of the business, computed by the service. A key of the wrong JSON type fails the
// whole parse with JsonTypeError: a tile showing 0 for a figure the service sent as text would be
// a wrong answer that looks right.
struct DashboardStats {
    double thisMonth = 0;
    double outstandingTotal = 0;
    qint64 clientsCount = 0;
    qint64 invoicesOverdueCount = 0;

    static DashboardStats fromJson(const QJsonValue &json);
};

// The newest documents of each kind, in the order the service sent them.
struct RecentActivity {
    QList<Invoice> invoices;
    QList<Quotation> quotations;

    static RecentActivity fromJson(const QJsonValue &json);
    bool isEmpty() const { return invoices.isEmpty() && quotations.isEmpty(); }
};

// One row of the activity list.
struct RecentItem {
    QString id;
    QString number;
    QString clientName;
    QString status;
    double total = 0;
    bool isInvoice = false;

    // "/invoices/<id>" or "/quotations/<id>".
    QString location() const;
};

// The invoices first, then the quotations, each in the order received; never sorted or mixed.
QList<RecentItem> recentItemsOf(const RecentActivity &activity);

// The accent of an activity card by its exact status text.
QColor activityAccent(const QString &status);

// "Good morning" (0-11 h), "Good afternoon" (12-16 h) or "Good evening" (17-23 h).
QString greetingFor(const QTime &localTime);
