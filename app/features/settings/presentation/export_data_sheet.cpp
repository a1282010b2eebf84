/*
 * Implements the export control and the sheet that hosts it. ExportPanel owns at most one
 * ExportJob at a time through a shared pointer. start asks for a destination, loads the PDF layout
 * and brand colour, then awaits ExportJob::run while the job's progress callback feeds _show.
 * cancel, the destructor and the end of start each let go of the job, and _finish restores the
 * idle buttons and emits runningChanged for hosts such as the deletion sheet. Because the
 * coroutine can outlive the panel, or be overtaken by a cancel and a new start, it checks a
 * QPointer and compares its own job with _job before touching the panel.
 */
#include "features/settings/presentation/export_data_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/api_client.h"
#include "core/network/app_exception.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/section_card.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/settings/data/data_export.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

QString exportContentsText()
{
    return QStringLiteral("A ZIP file with every client, service, tax rate, quotation, invoice and payment as CSV "
                          "and JSON, and each quotation and invoice as a PDF in your chosen layout.");
}

// The container is read once, here; without one, start returns at once.
ExportPanel::ExportPanel(QWidget *parent) : QWidget(parent), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("exportPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    _bar = new QProgressBar;
    _bar->setObjectName(QStringLiteral("exportProgress"));
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    _bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                            .arg(AppColors::line.name(), AppColors::brand.name()));
    // The bar and status stay hidden until the first run. After that the status stays in view to
    // hold the last outcome.
    _bar->hide();
    _status = new QLabel;
    _status->setObjectName(QStringLiteral("exportStatus"));
    _status->setWordWrap(true);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::muted().applyTo(_status);
    _status->hide();

    _exportButton = new AppButton(QStringLiteral("Export my data"), [this] { start(); });
    _exportButton->setObjectName(QStringLiteral("exportButton"));
    _exportButton->setIconName(QStringLiteral("settings-export"));
    _cancelButton = new AppButton(QStringLiteral("Cancel export"), [this] { cancel(); });
    _cancelButton->setObjectName(QStringLiteral("cancelExportButton"));
    _cancelButton->setOutlined(true);
    _cancelButton->hide();

    col->addWidget(_bar);
    col->addWidget(_status);
    col->addWidget(_exportButton);
    col->addWidget(_cancelButton);
}

ExportPanel::~ExportPanel()
{
    // The run holds its own share of the job: told to stop, it drops its temporary file.
    if (_job) {
        // The callback is cleared first, so the job no longer reports to a panel that is going
        // away.
        _job->onProgress = nullptr;
        _job->cancel();
    }
}

QString ExportPanel::statusText() const { return _status->text(); }

void ExportPanel::cancel()
{
    // Cancelling when nothing runs does nothing.
    if (!_job)
        return;
    // The run stops at its next step and drops its temporary file; the panel is free at once, even
    // while a request is still on its way.
    _job->onProgress = nullptr;
    _job->cancel();
    // _finish resets _job. When start's coroutine resumes, its job no longer matches, so it
    // returns without overwriting this message.
    _finish(QStringLiteral("Export cancelled. No file was saved."));
}

void ExportPanel::_setRunning(bool running)
{
    _bar->setVisible(running);
    _status->show();
    _exportButton->setVisible(!running);
    _cancelButton->setVisible(running);
    if (running)
        _bar->setRange(0, 0);
    (running ? _cancelButton : _exportButton)->setFocus();
    emit runningChanged(running);
}

void ExportPanel::_finish(const QString &outcome, bool failed)
{
    // The job is dropped before _setRunning emits runningChanged, so listeners calling isRunning,
    // such as DeleteAccountSheet::canDelete, already see false.
    _job.reset();
    _status->setText(outcome);
    // The reason stays in view in the danger colour after its notice has gone.
    AppTextStyles::muted().withColor(failed ? AppColors::danger : AppColors::muted).applyTo(_status);
    _setRunning(false);
}

// For example, total 240 and done 12 give a 0..240 range at 12.
void ExportPanel::_show(const ExportProgress &progress)
{
    if (progress.total > 0)
        _bar->setRange(0, progress.total);
    else
        _bar->setRange(0, 0); // finishing: no count to show
    _bar->setValue(progress.done);
    _status->setText(progress.text());
}

QCoro::Task<> ExportPanel::start()
{
    // A second start while a job is held is ignored.
    if (_job || !_container)
        co_return;
    const std::optional<Business> business = _container->read(authControllerProvider).business;
    if (!business) {
        AppSnack::error(this, QStringLiteral("Your business profile could not be loaded, so nothing can be exported yet."));
        co_return;
    }
    const QString suggested = QDir::home().filePath(DataExport::suggestedFileName(business->name, QDate::currentDate()));
    QString path = FileDialog::saveFile(window(), QStringLiteral("Export my data"), suggested, QStringLiteral("ZIP archives (*.zip)"));
    if (path.isEmpty())
        co_return;
    // For example, "backup" becomes "backup.zip", while "Backup.ZIP" is kept as typed.
    if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");

    // The QPointer lets the progress callback and the code after each await tell whether the panel
    // still exists.
    QPointer<ExportPanel> self(this);
    auto job = std::make_shared<ExportJob>();
    job->onProgress = [self](const ExportProgress &p) {
        if (self)
            self->_show(p);
    };
    // The job is stored and shown as running before the first await, so a cancel or a repeated
    // start in the meantime sees it.
    _job = job;
    _status->setText(QStringLiteral("Starting…"));
    AppTextStyles::muted().applyTo(_status);
    _setRunning(true);
    ExportSource source{.client = _container->read(apiClientProvider),
                        .business = PdfGenerator::withLogoAddress(*business, _container->read(apiClientOptionsProvider).baseUrl)};
    std::exception_ptr failure;
    try {
        // The stored choices themselves: the settings may not have loaded them yet.
        auto layout = PdfTemplateService::load();
        source.layout = co_await std::move(layout);
        auto color = PdfBrandService::load();
        source.brandColor = co_await std::move(color);
        // A cancel during the two loads skips the run. Throwing takes the same path as a cancel
        // reported from inside run.
        if (job->isCancelled())
            throw ExportCancelled();
        auto running = ExportJob::run(job, source, path);
        co_await std::move(running);
    } catch (const ExportCancelled &) {
        co_return; // the panel said so when it was cancelled
    } catch (...) {
        // The failure is only held here, so that it is shown after the panel's existence and
        // current job have been checked.
        failure = std::current_exception();
    }
    // Gone, or cancelled and perhaps started again meanwhile: this run has nothing more to show.
    if (!self || _job != job)
        co_return;
    if (failure) {
        const QString message = errorMessage(failure);
        _finish(message, true);
        AppSnack::error(this, message);
        co_return;
    }
    // _savedPath changes only after a run that completed.
    _savedPath = path;
    _finish(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)));
    AppSnack::success(this, QStringLiteral("Your data was exported"));
    // Emitted after _finish, so listeners see the panel already idle.
    emit exported(path);
}

ExportDataSheet::ExportDataSheet(QWidget *parent) : QWidget(parent), _panel(new ExportPanel)
{
    setObjectName(QStringLiteral("exportDataSheet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 4, 24, 28);
    col->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IconTile(QStringLiteral("settings-export"), AppColors::brand));
    auto *heading = new QLabel(QStringLiteral("Export my data"));
    heading->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().applyTo(heading);
    head->addWidget(heading, 1);
    col->addLayout(head);
    auto *line = new QLabel(exportContentsText());
    line->setWordWrap(true);
    AppTextStyles::muted().applyTo(line);
    col->addWidget(line);
    col->addSpacing(4);
    col->addWidget(_panel);
}

QCoro::Task<> showExportDataSheet(QWidget *context)
{
    // Not a coroutine itself: it opens the sheet at once and hands back the modal's own closing
    // task.
    auto *sheet = new ModalSheet(context->window(), new ExportDataSheet, {.maxWidth = 640, .color = AppColors::sheet});
    return sheet->untilClosed();
}
