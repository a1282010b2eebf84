#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppButton;
class ExportJob;
class QLabel;
class QProgressBar;
struct ExportProgress;

namespace state {
class ProviderContainer;
}

// The "Export my data" control: a button that asks where to save the ZIP, then the progress of the
// export ("PDF 12 of 240") with a way to cancel it, and at the end where the file went or why there
// is none. The settings sheet and the account deletion sheet both show it. Closing it cancels a
// running export.
class ExportPanel : public QWidget {
    Q_OBJECT
public:
    explicit ExportPanel(QWidget *parent = nullptr);
    ~ExportPanel() override;

    // Asks for the file (FileDialog), then exports; returns once the export ended, however it ended.
    QCoro::Task<> start();
    void cancel();
    bool isRunning() const { return _job != nullptr; }
    // The file written by the last export that completed, empty before.
    QString savedPath() const { return _savedPath; }
    QString statusText() const;

signals:
    void runningChanged(bool running);
    void exported(const QString &path);

private:
    void _setRunning(bool running);
    // Ends the run on screen with `outcome` as the last word.
    void _finish(const QString &outcome, bool failed = false);
    void _show(const ExportProgress &progress);

    state::ProviderContainer *_container;
    AppButton *_exportButton;
    AppButton *_cancelButton;
    QProgressBar *_bar;
    QLabel *_status;
    std::shared_ptr<ExportJob> _job;
    QString _savedPath;
};

// "Export my data" from the settings: what the ZIP holds, and the panel above.
class ExportDataSheet : public QWidget {
    Q_OBJECT
public:
    explicit ExportDataSheet(QWidget *parent = nullptr);
    ExportPanel *panel() const { return _panel; }

private:
    ExportPanel *_panel;
};

// One line on what the export holds, shared by both sheets.
QString exportContentsText();

// Opens the sheet over `context`'s window; completes when it closes.
QCoro::Task<> showExportDataSheet(QWidget *context);
