#pragma once

#include "features/auth/domain/business.h"
#include "features/clients/domain/client.h"
#include "features/pdf/domain/pdf_template.h"
#include "features/services/domain/service.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AppBar;
class DocumentPreview;
class Router;

// The rate card's own document page: "Rate Card — " and the client's name in the title bar, and the
// document preview drawing the card in the chosen layout and colour (followed live).
class RateCardPreview : public QWidget {
    Q_OBJECT
public:
    RateCardPreview(Router &router, Business business, Client client, QList<Service> services, QWidget *parent = nullptr);

    QString title() const;
    DocumentPreview *preview() const { return _preview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _redraw();
    void _elideTitle();

    QPointer<Router> _router;
    Business _business;
    Client _client;
    QList<Service> _services;
    AppBar *_bar;
    DocumentPreview *_preview;
    PdfTemplate _layout;
    QRgb _brandColor;
};
