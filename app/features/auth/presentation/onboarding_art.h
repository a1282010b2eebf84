#pragma once

#include <QWidget>

// The five illustrations of the onboarding slides: static drawings of cards, chips and bars with
// sample figures. They read no data.
class OnboardingArt : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Quote, Convert, Clients, Dashboard, Branding };

    explicit OnboardingArt(Kind kind, QWidget *parent = nullptr);
    Kind kind() const { return _kind; }

    QSize sizeHint() const override { return {320, 240}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind _kind;
};
