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
    // Shows `services` at once, as if the list had just arrived (the benchmark builds from records in
    // memory this way).
    void showServices(const QList<Service> &services);
    QLabel *countLine() const { return _count; }

private:
    QWidget *_buildBody();
    QWidget *_list(const QList<Service> &services);

    PageScaffold *_page;
    QLabel *_count;
    AsyncView *_view;
};
