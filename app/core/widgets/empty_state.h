#pragma once

#include <QString>
#include <QWidget>

// What an empty list shows in its place: an icon on a soft disc, a short title and one or two lines
// saying what to do next. Centred in the space it is given.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString &icon, const QString &title, const QString &message, QWidget *parent = nullptr);

    QString icon() const { return _icon; }
    QString title() const { return _title; }
    QString message() const { return _message; }

private:
    QString _icon;
    QString _title;
    QString _message;
};
