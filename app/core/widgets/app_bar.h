#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QHBoxLayout;

// The white bar at the top of a screen: an optional back arrow, the title (left-aligned) and room
// for actions at the right.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString &title, std::function<void()> onBack = {}, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    void addAction(QWidget *action);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *_title;
    QHBoxLayout *_row;
};
