#pragma once

#include <QWidget>

// The brand-gradient band at the top of a form screen, with rounded lower corners; the screen puts
// its title, subtitle and any pill inside it with a layout of its own.
class HeaderBand : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBand(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
