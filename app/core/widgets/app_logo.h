#pragma once

#include <QWidget>

// The product mark: the full icon on its brand tile, or (`markOnly`) the bare mark at 72 % of the box.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    explicit AppLogo(int size, bool markOnly = false, QWidget *parent = nullptr);
    bool isMarkOnly() const { return _markOnly; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool _markOnly;
};
