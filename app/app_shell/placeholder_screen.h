#pragma once

#include <QWidget>

class Router;

// Stands in for a screen that is not built yet: an area page with its heading, or a full-window
// page with a back arrow. Keeps every route of the table reachable meanwhile.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(Router &router, const QString &title, const QString &message, bool area, QWidget *parent = nullptr);
    QString title() const { return _title; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _title;
};
