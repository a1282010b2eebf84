#pragma once

#include <QAbstractButton>
#include <QWidget>

class QBoxLayout;
class QSpacerItem;
class QVariantAnimation;
class TourScope;

// One item of the navigation bar: filled icon on a pill when selected, outlined icon otherwise.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(int index, const QString &iconName, const QString &label, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    int index() const { return _index; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int _index;
    QString _icon;
    bool _selected = false;
    QVariantAnimation *_highlight;
};

// The navigation bar: five equal items in a row 64 high along the bottom, or (`setRail`) the same
// items stacked in a rail down the left edge of a wide window. It is one widget in both forms, so
// its items, their selection and the tour targets they carry stay the same across a resize.
// Ctrl+1 ... Ctrl+5 press the items while the bar is on screen.
class TourNavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 64;
    static constexpr int railWidth = 88;

    explicit TourNavBar(int selectedIndex, QWidget *parent = nullptr);
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    NavItem *item(int index) const { return _items.value(index); }
    void setRail(bool rail);
    bool isRail() const { return _rail; }
    // Where item `index` leads.
    static QString targetOf(int index);

signals:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *event) override;

private:
    NavItem *_navItem(int index, const QString &icon, const QString &label);
    void _arrange(bool rail);
    void _attachTourKeys();

    QBoxLayout *_layout;
    QWidget *_railLogo;
    QSpacerItem *_railEnd;
    QList<NavItem *> _items;
    int _selected;
    bool _rail = false;
};

// The area page with the navigation bar under it, or beside it as a rail from `railMinWidth` on.
// Crossing that width only moves the bar: the page keeps its widget, its scroll position and state.
class AppShellInner : public QWidget {
    Q_OBJECT
public:
    static constexpr int railMinWidth = 900;

    AppShellInner(const QString &location, QWidget *child, QWidget *parent = nullptr);
    void setLocation(const QString &location);
    QString location() const { return _location; }
    TourNavBar *navBar() const { return _bar; }
    // The area that `location` belongs to: 0 home, 1 documents, 2 clients, 3 services, 4 settings.
    static int selectedIndexFor(const QString &location);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _location;
    TourNavBar *_bar;
    QBoxLayout *_layout;
};

// The frame of the five areas, with the guided tour's scope over it: a screen inside the shell
// starts the tour through `TourScope::of(this)`.
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(const QString &location, QWidget *child, QWidget *parent = nullptr);
    void setLocation(const QString &location);
    AppShellInner *inner() const { return _inner; }
    TourScope *tourScope() const { return _tour; }

private:
    AppShellInner *_inner;
    TourScope *_tour;
};
