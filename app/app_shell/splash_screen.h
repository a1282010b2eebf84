#pragma once

#include <QWidget>

// Shown while the stored session is checked: the header gradient and the logo, nothing to press.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
