#pragma once

#include "features/services/domain/service.h"

#include <QList>
#include <QWidget>

class AsyncView;
class PageScaffold;
class QLabel;

// "n service(s)", or "No services yet".
QString serviceCountLine(qsizetype count);

// The rate card ("/services"): every service the business sells, active or not, with the add button.
class ServicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServicesScreen(QWidget *parent = nullptr);

    AsyncView *view() const { return _view; }
    QLabel *countLine() const { return _count; }

private:
    QWidget *_buildBody();
    QWidget *_list(const QList<Service> &services);

    PageScaffold *_page;
    QLabel *_count;
    AsyncView *_view;
};
