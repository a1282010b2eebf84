#pragma once

#include <QAbstractButton>

class QWidget;

// The round "Refresh (F5)" control of a page's header: "refreshButton". `refreshKeys` gives the
// page F5 and Ctrl+R for the same action while it is on screen.
class RefreshButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RefreshButton(QWidget *parent = nullptr);

    // F5 and Ctrl+R on `page` press `button`.
    static void refreshKeys(QWidget *page, QAbstractButton *button);

protected:
    void paintEvent(QPaintEvent *) override;
};
