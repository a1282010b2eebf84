#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

// The brand-gradient band at the top of a form screen, with rounded lower corners; the screen puts
// its title, subtitle and any pill inside it with a layout of its own.
class HeaderBand : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBand(QWidget *parent = nullptr);

    // The usual band of a list page: a white back button ("backButton") running `onBack`, the title
    // ("screenTitle") over `subtitle` (the screen's own label, which it names and keeps up to date), in
    // the page's content column. `row`, when given, receives the band's row so a screen can add
    // something on the right.
    static HeaderBand *withTitles(const QString &title, QLabel *subtitle, std::function<void()> onBack,
                                  QHBoxLayout **row = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
