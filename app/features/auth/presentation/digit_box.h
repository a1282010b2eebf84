#pragma once

#include <QLineEdit>

class QVariantAnimation;

// One of the six boxes of the code screen: a centred single field that keeps digits only (anything
// else typed or pasted is dropped), at most six of them. The frame shows the error outline, or the
// brand outline while focused; a box holding a digit grows to 108 %. Backspace is reported before
// the field handles it, so the screen can step back from an empty box.
class DigitBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DigitBox(int index, QWidget *parent = nullptr);

    int index() const { return _index; }
    void setError(bool error);
    bool hasError() const { return _error; }
    // Current size factor (1.0 empty, 1.08 holding a digit once the animation has run).
    qreal scale() const;

    // What the box keeps of an edit: the digits, at most six.
    static QString filtered(const QString &text);

    static constexpr int boxWidth = 46;
    static constexpr int boxHeight = 58;

signals:
    // The user changed the text (typing, pasting, deleting); `text` is already filtered.
    void digitEdited(int index, const QString &text);
    void backspacePressed(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void _onEdited(const QString &text);
    void _updateGrowth();

    int _index;
    bool _error = false;
    bool _filled = false;
    QString _accepted; // the last text the box took (digits only)
    QVariantAnimation *_grow;
};
