#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/utils/pending_result.h"

#include <functional>
#include <memory>

class QKeyEvent;
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// What the sheet shows, already turned into text by `showSearchPicker`.
struct SearchPickerConfig {
    QString title;
    QStringList labels;
    QStringList subtitles; // empty, or one per label (an empty text: no second line)
    QString searchHint;
    QString addLabel;
};

// How a picker sheet closed: the tapped item's index (original order), or -1 with or without the
// add-new entry.
struct PickerChoice {
    int index = -1;
    bool addNew = false;
};

// The modal picker sheet: it slides up over the window, narrows the items as the user types and
// reports the index of the tapped item (original order), or -1 for anything else. While it is open
// the keyboard stays inside it (Tab cycles through its controls) and Escape or the back action
// close it rather than the page beneath.
class SearchPickerSheet : public QWidget {
    Q_OBJECT
public:
    SearchPickerSheet(QWidget *window, SearchPickerConfig config);
    ~SearchPickerSheet() override;

    // The indexes of `labels` whose lower-case text contains the lower-case query, in order.
    // The query is not trimmed: "ac " only finds labels that contain "ac ".
    static QList<int> filter(const QStringList &labels, const QString &query);

    QList<int> filtered() const { return _filtered; }
    // Answered when the sheet closes, however it closes.
    PendingResult<PickerChoice> result() const { return _result; }
    bool addNewChosen() const { return _addNew; }
    void finish(int index);

signals:
    void finished(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildHandle();
    QHBoxLayout *_buildHeader();
    QWidget *_buildSearchBox();
    void _buildList();
    void _appearOver(QWidget *window);
    void _filter();
    void _place();
    bool _arrowKey(QObject *watched, QKeyEvent *key);

    SearchPickerConfig _config;
    QWidget *_panel;
    QLineEdit *_search;
    QWidget *_clear;
    QWidget *_noResults;
    QScrollArea *_scroll;
    QList<QWidget *> _rows;
    QList<int> _filtered;
    QVariantAnimation *_appear;
    bool _addNew = false;
    bool _done = false;
    qreal _dragStart = -1;
    QPointer<QWidget> _returnFocus;
    PendingResult<PickerChoice> _result;
};

template <class T>
struct SearchPicker {
    QString title;
    QList<T> items;
    std::function<QString(const T &)> labelOf;
    std::function<QString(const T &)> subtitleOf; // optional
    QString searchHint;
    QString addLabel;
    std::function<void()> onAddNew;
};

// Opens the picker over `context`'s window and completes with the tapped item, or nothing when the
// sheet was closed any other way. The add-new entry closes with nothing first and then runs
// `onAddNew`, so the caller has its (empty) answer before the add-new work starts.
template <class T>
QCoro::Task<std::optional<T>> showSearchPicker(QWidget *context, SearchPicker<T> picker)
{
    SearchPickerConfig config{picker.title, {}, {}, picker.searchHint, picker.addLabel};
    for (const T &item : picker.items) {
        config.labels.append(picker.labelOf(item));
        if (picker.subtitleOf)
            config.subtitles.append(picker.subtitleOf(item));
    }
    auto *sheet = new SearchPickerSheet(context->window(), std::move(config));
    // The sheet sits on the window, not on the screen that opened it: it goes when that screen goes.
    QObject::connect(context, &QObject::destroyed, sheet, [sheet] { sheet->finish(-1); });
    auto waiting = sheet->result().wait();
    const std::optional<PickerChoice> choice = co_await std::move(waiting);
    const int index = choice ? choice->index : -1;
    if (choice && choice->addNew && picker.onAddNew)
        QTimer::singleShot(0, qApp, picker.onAddNew);
    if (index >= 0 && index < picker.items.size())
        co_return picker.items.at(index);
    co_return std::nullopt;
}

// A field-like button that shows the current choice and opens a picker.
class PickerField : public QWidget {
    Q_OBJECT
public:
    PickerField(const QString &placeholder, const QString &iconName, std::function<void()> onTap = {},
                QWidget *parent = nullptr);
    void setValue(const std::optional<QString> &value);
    void setPlaceholder(const QString &placeholder);
    std::optional<QString> value() const { return _value; }
    QString placeholder() const { return _placeholder; }
    bool hasValue() const { return _value && !_value->isEmpty(); }
    // What the field shows: the value, or the placeholder.
    QString shownText() const { return hasValue() ? *_value : _placeholder; }
    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void _activate();

    QString _placeholder;
    QString _icon;
    std::optional<QString> _value;
    std::function<void()> _onTap;
    bool _hovered = false;
};
