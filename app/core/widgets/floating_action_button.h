#pragma once

#include <QAbstractButton>

// The round-cornered brand button that floats over the bottom right of a list page with the page's
// main action ("add"). It keeps its place in its parent as the parent is resized; lists leave room
// below their last entry so it never covers one for good.
class FloatingActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int size = 56;
    static constexpr int margin = 24;
    // Space a list should leave at its end so its last entry can scroll clear of the button.
    static constexpr int clearance = size + 2 * margin;

    FloatingActionButton(const QString &icon, const QString &toolTip, QWidget *parent);

    QString iconName() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();

    QString _icon;
};
