#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// Marks a control as a step of the guided tour. A key is created once and kept for the run; the
// control that carries it now is `widget` (screens re-attach the key when they rebuild).
struct TourKey {
    QString name;
    QPointer<QWidget> widget;
    // What the tooltip says about the control, and the corner radius of its cut-out.
    QString title;
    QString description;
    qreal radius = 12;

    void attach(QWidget *w)
    {
        widget = w;
        if (w)
            w->setProperty("tourKey", name);
    }
};

namespace TourKeys {
TourKey &stats();
TourKey &newQuote();
TourKey &newInvoice();
TourKey &docsNav();
TourKey &clientsNav();
TourKey &servicesNav();
TourKey &settingsNav();
// The seven, in tour order.
QList<TourKey *> all();
} // namespace TourKeys
